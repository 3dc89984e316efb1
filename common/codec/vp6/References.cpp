// Reference pictures.
#include "codec/vp6/References.h"

namespace vp6 {

void ReferencePictures::Resize(int width, int height)
{
    if (pictures_[0].Width() == width && pictures_[0].Height() == height)
        return;
    for (Picture& p : pictures_)
        p.Allocate(width, height);
    // The reallocated pictures hold no decoded content, so Get returns null for both references
    // until the next Finish.
    previous_ = golden_ = -1;
}

Picture& ReferencePictures::StartPicture() noexcept
{
    // Three pictures and at most two references leave one free.
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i)
        if (i != previous_ && i != golden_) {
            // The lowest free index is taken; a second call before Finish picks the same one,
            // because previous_ and golden_ have not changed.
            current_ = i;
            break;
        }
    return pictures_[static_cast<std::size_t>(current_)];
}

void ReferencePictures::Finish(bool golden) noexcept
{
    // With previous 0, golden 0 and current 1, this gives previous 1 and golden 0, so the next
    // StartPicture picks 2.
    previous_ = current_;
    if (golden)
        golden_ = current_;
}

const Picture* ReferencePictures::Get(Reference reference) const noexcept
{
    const int i = reference == Reference::Previous ? previous_
                  : reference == Reference::Golden ? golden_
                                                   : -1;
    return i >= 0 ? &pictures_[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace vp6
