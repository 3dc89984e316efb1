// YUV4MPEG2 output.
#include "video/Y4mWriter.h"

#include <cstring>
#include <stdexcept>

namespace ea::video {

namespace {

// Each frame starts with this line, copied into frame_ ahead of its planes.
constexpr std::string_view kFrameTag = "FRAME\n";

} // namespace

std::string Y4mHeader(const Y4mFormat& format)
{
    // For example, 640x480 at 25:1 gives "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg\n".
    return "YUV4MPEG2 W" + std::to_string(format.Width) + " H" + std::to_string(format.Height) + " F" +
           std::to_string(format.RateNumerator) + ":" + std::to_string(format.RateDenominator) +
           " Ip A1:1 C420jpeg\n";
}

Y4mWriter::Y4mWriter(ByteSink sink, const Y4mFormat& format) : sink_(std::move(sink)), format_(format)
{
    if (format.Width <= 0 || format.Height <= 0 || format.RateNumerator == 0 || format.RateDenominator == 0)
        throw std::invalid_argument("a Y4M stream needs a picture size and a frame rate");
    const std::string header = Y4mHeader(format);
    // The header goes out at construction, so it comes before every frame.
    sink_({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
}

void Y4mWriter::WriteFrame(const std::array<PlaneRows, 3>& planes)
{
    const std::size_t w = static_cast<std::size_t>(format_.Width);
    const std::size_t h = static_cast<std::size_t>(format_.Height);
    // Rounding up keeps odd sizes covered: a width of 641 gives chroma 321 wide.
    const std::size_t cw = (w + 1) / 2;
    const std::size_t ch = (h + 1) / 2;
    // For 640x480: 6 + 307200 + 2*320*240 = 460806 bytes.
    frame_.resize(kFrameTag.size() + w * h + 2 * cw * ch);
    std::memcpy(frame_.data(), kFrameTag.data(), kFrameTag.size());
    std::uint8_t* out = frame_.data() + kFrameTag.size();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const PlaneRows& p = planes[i];
        const std::size_t pw = i == 0 ? w : cw;
        const std::size_t ph = i == 0 ? h : ch;
        // Larger planes are allowed; only their top-left pw by ph samples are copied.
        if (p.Top == nullptr || static_cast<std::size_t>(p.Width) < pw || static_cast<std::size_t>(p.Height) < ph)
            throw std::invalid_argument("a picture plane is smaller than the Y4M stream's");
        // Rows are stepped by Stride, so a negative stride walks a bottom-up picture.
        for (std::size_t y = 0; y < ph; ++y, out += pw)
            std::memcpy(out, p.Top + static_cast<std::ptrdiff_t>(y) * p.Stride, pw);
    }
    sink_(frame_);
    // The count rises only after the sink returns, so a frame whose sink throws is not counted.
    ++frames_;
}

} // namespace ea::video
