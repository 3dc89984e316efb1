// YUV4MPEG2 output of 8-bit 4:2:0 pictures: the stream header, then each picture as "FRAME" and
// its Y, U and V planes row by row. The bytes go to a sink (a file, standard output, memory), so
// the writer knows nothing of where they end up. The header says 4:2:0 with JPEG chroma siting
// ("C420jpeg"), progressive, square pixels: what FFmpeg reads as yuv420p.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ea::video {

// Receives the writer's bytes in order; throws to stop the writer.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// A plane as rows from the top; the stride may be negative (a picture stored bottom up).
struct PlaneRows {
    const std::uint8_t* Top = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;
};

struct Y4mFormat {
    int Width = 0;              // the picture written; chroma planes are half of it, rounded up
    int Height = 0;
    std::uint32_t RateNumerator = 25;
    std::uint32_t RateDenominator = 1;
};

// The stream header line, "YUV4MPEG2 W.. H.. F..:.. Ip A1:1 C420jpeg\n".
std::string Y4mHeader(const Y4mFormat& format);

class Y4mWriter {
public:
    // Writes the stream header. Throws std::invalid_argument for a size or rate of 0.
    Y4mWriter(ByteSink sink, const Y4mFormat& format);

    // Writes one picture: the format's width and height from the top left of the Y plane, half
    // of them (rounded up) of U and V. Throws std::invalid_argument when a plane is smaller.
    void WriteFrame(const std::array<PlaneRows, 3>& planes);

    std::size_t FramesWritten() const noexcept { return frames_; }

private:
    ByteSink sink_;
    Y4mFormat format_;
    std::vector<std::uint8_t> frame_; // one frame's bytes, kept from frame to frame
    std::size_t frames_ = 0;
};

} // namespace ea::video
