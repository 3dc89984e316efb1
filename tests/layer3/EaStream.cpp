// Test support: EA chunk walking and whole-stream decoding for the Layer III tests.
#include "EaStream.h"

#include "MpegAudio.h"
#include "layer3/Layer3Decoder.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace l3test {

// Reads the whole file in binary mode and throws std::runtime_error when it cannot be opened. An
// empty file gives an empty vector.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Chunk> WalkChunks(std::span<const std::uint8_t> file)
{
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    // The walk continues while a whole header still fits. It stops at the first chunk with id 0,
    // with a size smaller than its own header, or with a size running past the end of the file,
    // and returns the chunks read before it. The size check also keeps `at` from standing still,
    // which would loop forever.
    while (at + ea::ChunkHeader::kBytes <= file.size()) {
        const auto head = ea::ChunkHeader::Load(file.data() + at);
        if (head.id == 0 || head.size < ea::ChunkHeader::kBytes || head.size > file.size() - at)
            break;
        // The payload is a subspan of `file` with the header cut off, so the file's bytes must
        // outlive the returned chunks.
        chunks.push_back({head.id, file.subspan(at + ea::ChunkHeader::kBytes, head.size - ea::ChunkHeader::kBytes)});
        // An odd size is followed by a pad byte. Size 13 advances 14, and size 12 advances 12.
        at += head.size + (head.size & 1u);
    }
    return chunks;
}

int HeaderChannels(std::span<const std::uint8_t> payload)
{
    // Tags begin 8 bytes in when the payload starts with GSTR, else 4 bytes in.
    std::size_t at = payload.size() >= 4 && ea::LoadFourCC(payload.data()) == ea::kGSTR ? 8 : 4;
    int channels = 1;
    // Each tag is read as a length byte followed by that many big-endian value bytes. Tags 0xFC
    // and above have no length and are stepped over alone. For example, 0B 01 02 gives 2 channels.
    // A later channel tag overrides an earlier one.
    while (at < payload.size() && payload[at] != 0xFF) {
        const std::uint8_t tag = payload[at++];
        if (tag >= 0xFC)
            continue;
        if (at >= payload.size())
            break;
        const std::size_t length = payload[at++];
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < length && at + i < payload.size(); ++i)
            value = value << 8 | payload[at + i];
        if (tag == 0x0B || tag == 0x82)
            channels = static_cast<int>(value);
        // A length running past the payload reads only the bytes present, then moves `at` beyond
        // the end, which ends the loop.
        at += length;
    }
    return channels;
}

DecodedStream DecodeStream(std::span<const std::uint8_t> file)
{
    DecodedStream result;
    auto decoder = std::make_unique<layer3::Layer3Decoder>();
    std::vector<float> left(spoolcat::kMpegOutSamples), right(spoolcat::kMpegOutSamples);
    std::vector<std::uint8_t> pcm;
    for (const Chunk& chunk : WalkChunks(file)) {
        // Each SCHl sets the channel count and reinitialises the one decoder, so the SCDl chunks
        // after it decode with that header's count.
        if (chunk.id == ea::kSCHl) {
            result.channels = HeaderChannels(chunk.payload);
            decoder->Init().Reset();
        } else if (chunk.id == ea::kSCDl) {
            spoolcat::DecodeMpegPayload(*decoder, chunk.payload, result.channels, left, right, pcm);
            // Output bytes are paired low byte first. An odd trailing byte is dropped.
            for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
                result.pcm.push_back(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8));
            // This records bytes / (2 × channels) sample frames. For example, 4608 bytes of stereo
            // give 1152.
            result.chunkSamples.push_back(pcm.size() / (2 * static_cast<std::size_t>(result.channels)));
        }
    }
    return result;
}

std::filesystem::path SharedDir()
{
    // EAT_SHARED_DIR comes from the build. Callers test for the empty path, which stands for no
    // such directory.
    const std::filesystem::path dir = EAT_SHARED_DIR;
    return std::filesystem::is_directory(dir) ? dir : std::filesystem::path{};
}

} // namespace l3test
