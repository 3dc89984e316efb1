// TAVISaver: everything one stream of the input needs while it is decoded: the input, the output
// (an AVI or WAV writer, which owns its file, chunk objects and index), the video and audio header
// values, the PCM hand-over and the codec state. DecodeFile makes a fresh one per stream; it owns
// all it holds.
#pragma once

#include "codec/eaxa/XaPredictor.h"
#include "io/File.h"
#include "writers/AviWriter.h"
#include "writers/WavWriter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace layer3 {
class EaStreamDecoder;
}

namespace spoolcat {

class RunOutputs;

// The run reads and writes through the core's file layer.
using ea::io::File;

// Spare bytes after every chunk payload handed to a decoder; the Layer III glue writes one.
inline constexpr std::size_t kPayloadSlack = 16;

class TAVISaver {
public:
    TAVISaver();
    ~TAVISaver();
    TAVISaver(const TAVISaver&) = delete;
    TAVISaver& operator=(const TAVISaver&) = delete;

    File InputFile;
    // The open outputs: the AVI of a movie, the WAV of an audio stream, or both for a movie whose
    // sound is also wanted as a WAV.
    std::optional<AviWriter> Avi;
    std::optional<WavWriter> Wav;

    // Audio header (SetAudioDefaults and the tagged header).
    std::int32_t Channels = 0;
    std::int32_t BitsPerSample = 0;
    std::int32_t SampleRate = 0;
    std::int32_t Revision = 0;
    std::int32_t Codec = 0;
    std::int32_t SampleCount = 0;

    // Movie header; the frame rectangle is left, top, right (FrameWidth), bottom (FrameHeight).
    std::int32_t FrameRate = 0;
    std::int32_t FrameScale = 0;
    std::int32_t FrameTop = 0;
    std::int32_t FrameLeft = 0;
    std::int32_t FrameHeight = 0;
    std::int32_t FrameWidth = 0;
    std::int32_t MaxFrameSize = 0;
    std::int32_t FrameCount = 0;
    std::int32_t AudioChunkCount = 0; // -1 while no SCCl count has been read

    // PCM of the last decoded SCDl: interleaved 16-bit samples, PcmSize bytes of them valid.
    std::vector<std::int16_t> PcmBuffer;
    std::int32_t PcmSize = 0;

    // Codec 23: the stream's Layer III decoder with the channel arrays it delivers into.
    std::unique_ptr<layer3::EaStreamDecoder> MpegDecoder;

    bool HasVideo = false;
    bool AudioSupported = false;
    bool OutputsOpen = false;
    bool AviOutput = false;
    std::string BaseName;

    // Byte order of the SCCl count and the EA-XA counts: each SCHl sets it for its stream.
    bool BigEndianStream = false;
    // EA-XA predictor history per channel, cleared at every SCHl.
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> XAHistory{};

    // What the chunk loop found, for the driver's report: whether any EA chunk was met, whether
    // the stream ended inside a chunk (a cut file), and the frames and audio chunks taken into the
    // outputs.
    bool FoundEaChunk = false;
    bool EndedInsideChunk = false;
    // A movie header whose frame rate or scale was 0, as it stood (FrameRate, FrameScale); the
    // AVI is then written at 25 frames per second.
    std::optional<std::pair<std::int32_t, std::int32_t>> DamagedFrameRate;
    std::int32_t FramesTaken = 0;
    std::int32_t AudioChunksTaken = 0;

    // The run's wishes, set by DecodeFile: no progress texts; an output that exists is left alone
    // (the stream is Skipped, walked but not decoded, when all its outputs are); a movie's sound
    // also as BaseName.wav; no output over one of the run's inputs, nor over an output that an
    // earlier stream of the run wrote (RunWritten, where each output opened is added with
    // InputName).
    bool Quiet = false;
    bool NoOverwrite = false;
    bool WavBeside = false;
    bool Skipped = false;
    std::span<const std::string> RunInputs;
    RunOutputs* RunWritten = nullptr;
    std::string InputName;

    // Largest output file; tests lower it to reach the limit cheaply.
    std::int64_t OutputLimit = kMaxOutputBytes;
};

// The valid bytes of PcmBuffer as they go into a file (little-endian samples).
std::span<const std::uint8_t> PcmBytes(const TAVISaver& state);

} // namespace spoolcat
