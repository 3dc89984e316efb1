// The pictures a stream keeps: the one being decoded, the previous picture and the golden one
// (the last key frame, or a later frame that asked to be kept). An encoder keeps its own
// reconstruction the same way, so that its references are the decoder's.
#pragma once

#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/Picture.h"

#include <array>

namespace vp6 {

class ReferencePictures {
public:
    // Pictures of this size; allocates and forgets the references only when the size changes.
    void Resize(int width, int height);

    // A picture to decode into that is neither reference. Stays the same until Finish.
    Picture& StartPicture() noexcept;
    // The picture started becomes the previous one, and the golden one too where asked.
    void Finish(bool golden) noexcept;

    // Null where the stream has none yet (before its first finished picture).
    const Picture* Get(Reference reference) const noexcept;
    const Picture* Previous() const noexcept { return Get(Reference::Previous); }

private:
    std::array<Picture, 3> pictures_;
    int current_ = 0;
    int previous_ = -1;
    int golden_ = -1;
};

} // namespace vp6
