// The AVI output: a VP6 video stream, an optional 16-bit PCM audio stream, the "movi" list with
// the frames copied byte for byte and the decoded audio, and an "idx1" index.
#pragma once

#include "writers/PcmFormat.h"
#include "writers/RiffChunk.h"

#include "io/AtomicOutputFile.h"
#include "riff/Avi.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace spoolcat {

// The movie header's values as the AVI's headers take them. The frame rectangle is left, top,
// right (FrameWidth) and bottom (FrameHeight); frames per second are FrameRate / FrameScale.
struct VideoFormat {
    std::int32_t FrameRate = 0;
    std::int32_t FrameScale = 0;
    std::int32_t FrameTop = 0;
    std::int32_t FrameLeft = 0;
    std::int32_t FrameHeight = 0;
    std::int32_t FrameWidth = 0;
    std::int32_t MaxFrameSize = 0;
    std::int32_t FrameCount = 0;
};

// One "idx1" entry; written as four little-endian 32-bit numbers.
struct AviIndexEntry {
    FourCC ChunkId = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
};

class AviWriter {
public:
    // Creates the file and writes everything up to the start of the "movi" list: the video
    // stream, and an audio stream when `audio` is given. indexRoom entries are announced for the
    // index. A video format the headers cannot express (a frame rate of 0) throws OutputError
    // before the file exists. No write takes the file past `limit` bytes.
    AviWriter(const std::string& fileName, const VideoFormat& video, const std::optional<PcmFormat>& audio,
              std::int64_t indexRoom, std::int64_t limit = kMaxOutputBytes);

    // Writes one "00dc" chunk and its index entry (flags 16 for a key frame).
    void AddVideoFrame(std::span<const std::uint8_t> payload, bool key);
    // Writes one "01wb" chunk of interleaved 16-bit samples and its index entry.
    void AddAudioChunk(std::span<const std::uint8_t> pcm);

    // Whether the file was opened with an audio stream to take audio chunks.
    bool HasAudioStream() const noexcept { return AudioTag != 0; }
    // The output position that index offsets count from: the "movi" list's type.
    std::int32_t MoviStartPosition() const noexcept { return MoviStart; }

    // Writes out what is buffered, so that a file that cannot be written fails now.
    void Flush();
    // Finishes the lists, writes the index, sets the headers' frame count and stream lengths to
    // what was written, and puts the file in place under its name.
    void Finish();
    // After a failure: a file that holds a frame or a sample is finished and put in place as far
    // as it goes; one that holds none, or cannot be finished (a full disk), is dropped and any
    // file of its name stays as it was. Never throws.
    void Abandon() noexcept;

private:
    void WriteHeaderList(const VideoFormat& video, const std::optional<PcmFormat>& audio);
    void PrepareIndex(std::int64_t room);
    void EnsureRoomFor(std::size_t payloadSize) const;
    void AddChunk(FourCC id, std::uint32_t flags, std::span<const std::uint8_t> payload);
    void WriteIndex();
    void ReviseHeaders();

    // The file is written beside its name and renamed into place when finished.
    ea::io::AtomicOutputFile Output;
    File& OutputFile;
    std::int64_t OutputLimit;
    // The headers as written, and where their payloads stand, to count what the file holds.
    ea::riff::MainHeader Main;
    ea::riff::StreamHeader Video;
    ea::riff::StreamHeader Audio;
    std::int64_t MainAt = 0;
    std::int64_t VideoAt = 0;
    std::int64_t AudioAt = 0;
    std::uint32_t AudioBlockAlign = 0;
    std::uint32_t FramesWritten = 0;
    std::uint64_t PcmBytesWritten = 0;
    std::optional<TRIFFList> RiffList; // each chunk object lives until its chunk is finished
    std::optional<TRIFFList> MoviList;
    // The index: no table while none was announced and no chunk was written.
    std::optional<std::vector<AviIndexEntry>> IndexTable;
    std::int32_t MoviStart = 0;
    FourCC VideoTag = 0;
    FourCC AudioTag = 0; // 0 unless the file has an audio stream
};

} // namespace spoolcat
