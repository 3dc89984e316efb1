// Fuzz target: a sound file read from memory through libsndfile's virtual I/O, measured, resampled
// and made 16-bit, then coded into an EA audio stream. The first byte chooses the run (a rate to
// resample to, dither, codec 23, the frame rate, a PT header); the rest is the file. A stream that
// is coded to its end must hold every sample the source promised, in whole chunks.
#include "FuzzSupport.h"

#include "encode/StreamEncoder.h"
#include "sound/SoundError.h"
#include "sound/SoundFileSource.h"
#include "sound/SoundToStream.h"

#include <ea/ByteOrder.h>
#include <ea/Container.h>

#include <array>

namespace {

// Chunks coded at most, so that a few bytes that decode to hours of sound stay quick.
constexpr int kMaxChunks = 600;

constexpr std::array<int, 8> kRates{0, 8000, 11025, 22050, 32000, 44100, 48000, 96000};
constexpr std::array<std::array<std::uint32_t, 2>, 4> kFrameRates{{{25, 1}, {30000, 1001}, {15, 1}, {60, 1}}};

void CheckChunk(std::span<const std::uint8_t> chunk)
{
    if (chunk.size() < ea::ChunkHeader::kBytes || chunk.size() % 4 != 0)
        fuzz::Fail("a chunk of " + std::to_string(chunk.size()) + " bytes");
    const ea::ChunkHeader head = ea::ChunkHeader::Load(chunk.data());
    if (head.size != chunk.size())
        fuzz::Fail("a chunk whose head says " + std::to_string(head.size) + " bytes of " + std::to_string(chunk.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    ea::sound::SoundOptions options;
    options.SampleRate = kRates[choice & 7];
    options.Dither = (choice & 8) != 0;
    ea::encode::StreamSettings settings;
    settings.Search = eaxa::Quality::Fast;
    settings.Codec = (choice & 0x10) != 0 ? ea::kCodecMpeg : ea::kCodecEAXA;
    settings.FrameRate = kFrameRates[(choice >> 5) & 3][0];
    settings.FrameScale = kFrameRates[(choice >> 5) & 3][1];
    settings.Marker = (choice & 0x80) != 0 ? ea::HeaderMarker::PT : ea::HeaderMarker::GSTR;
    settings.Revision = (choice & 0x80) != 0 ? 0 : 3;
    try {
        ea::sound::SoundFileSource source(ea::sound::SoundFile("in.snd", {data + 1, size - 1}), options);
        if (source.Frames() == 0)
            fuzz::Fail("a source without samples");
        const auto encoder = ea::sound::MakeStreamEncoder(source, settings);
        if (encoder->TotalSamples() != source.Frames())
            fuzz::Fail("the stream counts " + std::to_string(encoder->TotalSamples()) + " of " +
                       std::to_string(source.Frames()) + " samples");
        std::uint64_t dataChunks = 0;
        int chunks = 0;
        for (auto chunk = encoder->NextChunk(); !chunk.empty(); chunk = encoder->NextChunk()) {
            CheckChunk(chunk);
            dataChunks += ea::LoadFourCC(chunk.data()) == ea::kSCDl ? 1 : 0;
            if (++chunks == kMaxChunks)
                return 0;
        }
        if (encoder->SamplesDone() != encoder->TotalSamples() || dataChunks != encoder->DataChunks())
            fuzz::Fail("the stream ended after " + std::to_string(encoder->SamplesDone()) + " of " +
                       std::to_string(encoder->TotalSamples()) + " samples, " + std::to_string(dataChunks) + " of " +
                       std::to_string(encoder->DataChunks()) + " chunks");
    } catch (const ea::sound::SoundFileError&) {
    } catch (const ea::encode::StreamError&) {
    }
    return 0;
}
