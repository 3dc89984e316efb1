// ea_to_mp3: turns the codec-23 audio of an EA stream (.asf) back into a standard MPEG audio
// stream, so that any MP3 decoder can play what the EA frames hold. A damaged input (not EA chunks
// to its end, no codec-23 header, no frames) fails with a message and writes nothing.
// Usage: ea_to_mp3 in.asf out.mp3
#include "ea/AudioHeader.h"
#include "io/AtomicOutputFile.h"
#include "support/EaMovie.h"
#include "support/Files.h"
#include "support/Mp3Repack.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// The stream's codec-23 frames; throws std::runtime_error when the file is not an intact
// codec-23 stream.
std::vector<std::vector<std::uint8_t>> Codec23Frames(const eatest::Bytes& file)
{
    const std::vector<eatest::EaChunk> chunks = eatest::ReadEaChunks(file, eatest::EaLayout::Padded);
    // Where the chunk walk stopped: past that only zero bytes may follow.
    std::size_t end = 0;
    for (const eatest::EaChunk& c : chunks)
        end += ea::ChunkHeader::kBytes + c.Payload.size() + c.Payload.size() % 2;
    if (end < file.size() && std::any_of(file.begin() + static_cast<std::ptrdiff_t>(end), file.end(),
                                         [](std::uint8_t b) { return b != 0; }))
        throw std::runtime_error("the chunk at byte " + std::to_string(end) +
                                 " is cut off or its size is damaged");
    const auto header = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.Id == ea::kSCHl; });
    if (header == chunks.end())
        throw std::runtime_error("no audio stream header (SCHl)");
    const std::optional<ea::AudioFormat> format = ea::LoadAudioHeader(header->Payload);
    if (!format || format->Codec != ea::kCodecMpeg)
        throw std::runtime_error("not a codec-23 stream");
    auto frames = eatest::EaStreamFrames(file);
    if (frames.empty())
        throw std::runtime_error("no codec-23 frames");
    return frames;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: ea_to_mp3 in.asf out.mp3\n";
        return 2;
    }
    try {
        const auto frames = Codec23Frames(eatest::ReadFile(argv[1]));
        const auto mp3 = eatest::RepackEaToMpeg(frames);
        if (mp3.empty())
            throw std::runtime_error("no MPEG frame could be made");
        ea::io::AtomicOutputFile out(argv[2]);
        out.Write(mp3);
        out.Commit();
        std::cout << frames.size() << " granules, " << mp3.size() << " bytes of MPEG audio\n";
    } catch (const std::exception& e) {
        std::cerr << "ea_to_mp3: " << argv[1] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
