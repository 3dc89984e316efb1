// TAVISaver: everything one stream of the input needs while it is decoded: the files, the chunk
// objects and index of the output, the video and audio header values, the PCM hand-over and the
// codec state. DecodeFile makes a fresh one per stream; it owns all it holds.
#pragma once

#include "audio/EAXA.h"
#include "io/File.h"
#include "writers/RiffChunk.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace layer3 {
class Layer3Decoder;
}

namespace spoolcat {

// The run reads and writes through the core's file layer.
using ea::io::File;

// Spare bytes after every chunk payload handed to a decoder; the Layer III glue writes one.
inline constexpr std::size_t kPayloadSlack = 16;

// RIFF positions and sizes are signed 32-bit: an output stays below 2 GiB.
inline constexpr std::int64_t kMaxOutputBytes = 0x7FFFFFFF;

// One "idx1" entry; written as four little-endian 32-bit numbers.
struct AviIndexEntry {
    ea::FourCC ChunkId = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
};

class TAVISaver {
public:
    TAVISaver();
    ~TAVISaver();
    TAVISaver(const TAVISaver&) = delete;
    TAVISaver& operator=(const TAVISaver&) = delete;

    File InputFile;
    File OutputFile;
    std::optional<TRIFFList> RiffList;
    std::optional<TRIFFList> MoviList;
    std::optional<TRIFFChunk> DataChunk;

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

    // The AVI index: no table while none was announced and no chunk was written; the next free
    // entry is the table's end.
    std::optional<std::vector<AviIndexEntry>> IndexTable;
    std::int32_t MoviStart = 0;
    ea::FourCC VideoTag = 0;
    ea::FourCC AudioTag = 0; // 0 unless the AVI was opened with an audio stream

    // PCM of the last decoded SCDl: interleaved 16-bit samples, PcmSize bytes of them valid.
    std::vector<std::int16_t> PcmBuffer;
    std::int32_t PcmSize = 0;

    // Codec 23 (Layer III) decoder and its per-call channel outputs.
    std::unique_ptr<layer3::Layer3Decoder> MpegDecoder;
    std::vector<float> MpegLeft;
    std::vector<float> MpegRight;
    std::array<float*, 2> MpegOut{};

    bool HasVideo = false;
    bool AudioSupported = false;
    bool OutputsOpen = false;
    bool AviOutput = false;
    std::string BaseName;

    // Byte order of the SCCl count and the EA-XA counts: each SCHl sets it for its stream.
    bool BigEndianStream = false;
    // EA-XA predictor history per channel, cleared at every SCHl.
    std::array<XAHistorySlot, kXAMaxChannels> XAHistory{};

    // What the chunk loop found, for the driver's report: whether any EA chunk was met, whether
    // the stream ended inside a chunk (a cut file), and the frames and audio chunks written.
    bool FoundEaChunk = false;
    bool EndedInsideChunk = false;
    // A movie header whose frame rate or scale was 0, as it stood (FrameRate, FrameScale); the
    // AVI is then written at 25 frames per second.
    std::optional<std::pair<std::int32_t, std::int32_t>> DamagedFrameRate;
    std::int32_t FramesWritten = 0;
    std::int32_t AudioChunksWritten = 0;

    // The run's wishes, set by DecodeFile: no progress texts; an output that exists is left alone
    // (the stream is then Skipped: walked, not decoded); no output over one of the run's inputs.
    bool Quiet = false;
    bool NoOverwrite = false;
    bool Skipped = false;
    std::span<const std::string> RunInputs;

    // Largest output file; tests lower it to reach the limit cheaply.
    std::int64_t OutputLimit = kMaxOutputBytes;
};

// The valid bytes of PcmBuffer as they go into a file (little-endian samples).
std::span<const std::uint8_t> PcmBytes(const TAVISaver& state);

} // namespace spoolcat
