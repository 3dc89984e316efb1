// Fuzz target: the VP6 decoder fed a sequence of frames. The input is frames one after the other,
// each preceded by its length (16-bit little-endian; the last frame takes what is left). Each
// frame is held in a buffer of exactly its size, so that any read past it is caught. Pictures are
// limited to 512x512 to keep each input quick.
#include "FuzzSupport.h"

#include "codec/vp6/Decoder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kLimit = 512;

void CheckPicture(const vp6::Decoder& decoder)
{
    if (decoder.Width() <= 0 || decoder.Width() > kLimit || decoder.Height() <= 0 || decoder.Height() > kLimit ||
        decoder.Width() % 16 != 0 || decoder.Height() % 16 != 0)
        fuzz::Fail("a picture of " + std::to_string(decoder.Width()) + "x" + std::to_string(decoder.Height()));
    for (int plane = 0; plane < 3; ++plane) {
        const vp6::PlaneView v = decoder.View(plane);
        const int w = plane == 0 ? decoder.Width() : decoder.Width() / 2;
        const int h = plane == 0 ? decoder.Height() : decoder.Height() / 2;
        if (v.Top == nullptr || v.Width != w || v.Height != h)
            fuzz::Fail("plane " + std::to_string(plane) + " does not match the picture size");
        // Every pixel is copied out, so that a picture pointing outside its planes is caught.
        std::vector<std::uint8_t> copy;
        for (int y = 0; y < h; ++y)
            copy.insert(copy.end(), v.Row(y).begin(), v.Row(y).end());
        if (copy.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            fuzz::Fail("plane " + std::to_string(plane) + " has rows of the wrong width");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vp6::Decoder decoder({kLimit, kLimit});
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = size - at;
        if (length >= 2) {
            const std::size_t given = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
            at += 2;
            length = std::min(given, size - at);
        }
        const std::vector<std::uint8_t> frame(data + at, data + at + length);
        at += length;
        const vp6::Status status = decoder.Decode(frame);
        if (vp6::HasPicture(status) && decoder.View(0).Top == nullptr)
            fuzz::Fail(std::string("no picture after a frame that was ") + std::string(vp6::Describe(status)));
        // A picture stays until a frame gives the next, or a key frame of another size fails.
        if (decoder.View(0).Top != nullptr)
            CheckPicture(decoder);
    }
    return 0;
}
