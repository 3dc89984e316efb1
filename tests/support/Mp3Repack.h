// Test support: a whole MP3 file's Layer III frames as EA codec-23 frames (one per granule,
// through the core's Mp3Repacker), EA frames back into MPEG frames, and EA streams built around
// such frames in layouts of the test's choosing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eatest {

struct Mp3Granules {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::vector<std::uint8_t>> frames; // EA frames, one per granule
    int shortBlocks = 0;     // channel granules with block type 2
    int startStopBlocks = 0; // channel granules with block type 1 or 3
    int middleSide = 0;      // granules in joint stereo with middle/side
    int framesWithoutMainData = 0; // left out: their main data began before the file
};

// Throws std::runtime_error (Mp3RepackError among them) on anything but Layer III frames.
Mp3Granules RepackMp3(std::span<const std::uint8_t> mp3);

// The other way: EA codec-23 frames back into a standard MPEG audio stream that any MP3 decoder
// reads. Each MPEG frame takes one granule's EA frame (MPEG-2/2.5) or the two of granules 0 and 1
// (MPEG-1): header (no CRC) with the smallest bit rate that holds the frame, main_data_begin 0,
// the side information and the part2_3 bits copied, zeros after them. PCM blocks have no place
// in an MPEG stream and are left out. Throws std::runtime_error on frames it cannot pair or fit.
struct EaFrameInfo {
    std::uint8_t header = 0;
    int granule = 0;
    int channels = 0;
    std::size_t bytes = 0;      // lead byte, granule, PCM block
    bool pcmBlock = false;
};

// The frames of one SCDl payload's frame data (the payload from offset 12 on), each without its
// PCM block; `info` (when given) gets one entry per frame.
std::vector<std::vector<std::uint8_t>> SplitEaFrames(std::span<const std::uint8_t> frameData,
                                                     std::vector<EaFrameInfo>* info = nullptr);

// Every frame of a codec-23 stream's SCDl chunks, in order.
std::vector<std::vector<std::uint8_t>> EaStreamFrames(std::span<const std::uint8_t> stream);

std::vector<std::uint8_t> RepackEaToMpeg(const std::vector<std::vector<std::uint8_t>>& eaFrames);

struct StreamLayout {
    bool gstr = false;                        // GSTR header and big-endian SCCl count instead of PT
    std::vector<int> granulesPerChunk{32, 25, 40, 21, 37, 28}; // cycled; the first chunk needs 2 or more
};

// The SCDl payloads of a stream and the samples per channel they yield in all.
struct ScdlPayloads {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::uint32_t totalSamples = 0;
};
ScdlPayloads SplitIntoChunks(const std::vector<std::vector<std::uint8_t>>& frames, const StreamLayout& layout = {});

// One EA stream: SCHl (channels, rate, total samples, codec 23), SCCl, the SCDl chunks, SCEl.
// N is 576 k - 1105 for the first chunk of k granules and 576 k for the others.
std::vector<std::uint8_t> BuildEaStream(int channels, int sampleRate,
                                        const std::vector<std::vector<std::uint8_t>>& frames,
                                        const StreamLayout& layout = {});

// One SCDl payload: N (little-endian), 8 zero bytes, the frames.
std::vector<std::uint8_t> BuildScdlPayload(std::uint32_t n, const std::vector<std::vector<std::uint8_t>>& frames);

// The whole chunk, head and pad byte included.
void AppendChunk(std::vector<std::uint8_t>& out, const char* id, std::span<const std::uint8_t> payload);

// SCHl payload: PT or GSTR marker and the tagged header.
std::vector<std::uint8_t> BuildAudioHeader(bool gstr, int channels, int sampleRate, std::uint32_t totalSamples,
                                           int codec = 23);

} // namespace eatest
