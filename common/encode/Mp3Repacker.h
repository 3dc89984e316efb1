// MPEG audio Layer III frames into the EA frames of codec 23, as a stream: MP3 bytes go in in
// pieces of any size, EA frames come out one per granule. An EA frame holds a lead byte, a header
// byte (version, sample-rate index, channel mode, mode extension), the granule index, for the
// second granule of an MPEG-1 frame the scfsi bits, the granule's side information and then the
// part2_3 bits of each channel, padded to a byte. The bit reservoir is resolved here: the main
// data of each granule is taken from the MP3 frames' joined main data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace ea::encode {

// MP3 data that cannot be repacked: a frame whose granules need more bits than it holds.
class Mp3RepackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the repacked granules use, for tests and reports.
struct Mp3RepackCounts {
    std::uint64_t Granules = 0;
    std::uint64_t ShortBlocks = 0;        // channel granules with block type 2
    std::uint64_t StartStopBlocks = 0;    // channel granules with block type 1 or 3
    std::uint64_t MiddleSide = 0;         // granules in joint stereo with middle/side
    std::uint64_t FramesWithoutMainData = 0; // left out: their main data began before the input
};

class Mp3Repacker {
public:
    // Takes the next bytes of the MP3 data and repacks every frame that is now complete. An ID3v2
    // tag at the start, a Xing/Info frame first and bytes between frames are passed over.
    void Push(std::span<const std::uint8_t> mp3);

    // EA frames repacked and not yet taken.
    std::size_t Ready() const noexcept { return sizes_.size() - taken_; }
    // Appends the next `count` EA frames (at most Ready()) to `out`.
    void Take(std::size_t count, std::vector<std::uint8_t>& out);

    // The format of the last frame repacked; 0 before the first.
    int Channels() const noexcept { return channels_; }
    int SampleRate() const noexcept { return sampleRate_; }
    // The version index of the frames (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5).
    unsigned Version() const noexcept { return version_; }
    const Mp3RepackCounts& Counts() const noexcept { return counts_; }

private:
    struct FrameHead {
        unsigned Version = 0;
        unsigned SampleRateIndex = 0;
        unsigned Mode = 0;
        unsigned ModeExtension = 0;
        bool Crc = false;
        std::size_t Bytes = 0;
        int SampleRate = 0;
    };

    // Bytes before the next frame that Push must pass over; false when more input is needed.
    bool SkipTag();
    static bool ParseHead(std::span<const std::uint8_t> data, FrameHead& head);
    void Repack(std::span<const std::uint8_t> frame, const FrameHead& head);

    std::vector<std::uint8_t> input_;     // bytes not yet repacked
    std::size_t inputAt_ = 0;
    std::uint64_t tagLeft_ = 0;           // bytes of an ID3v2 tag still to pass over
    bool atStart_ = true;                 // nothing but a tag seen yet
    bool firstFrame_ = true;
    std::vector<std::uint8_t> mainData_;  // the last frames' main data, for the reservoir
    std::vector<std::uint8_t> frames_;    // EA frames repacked, back to back
    std::vector<std::uint32_t> sizes_;    // their sizes
    std::size_t taken_ = 0;
    std::size_t takenBytes_ = 0;
    int channels_ = 0;
    int sampleRate_ = 0;
    unsigned version_ = 0;
    Mp3RepackCounts counts_;
};

} // namespace ea::encode
