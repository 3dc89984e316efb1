// The chunk loop of one stream. Outputs open at the first media chunk once the counts they need
// are known; an SCCl that comes after the first media chunk sends the loop back to it, once.
#include "driver/DemuxStream.h"

#include "audio/AudioDispatch.h"
#include "driver/AVISaver.h"
#include "driver/Outputs.h"
#include "driver/RunError.h"
#include "driver/StreamAudio.h"
#include "writers/OutputError.h"

#include <ea/Container.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace spoolcat {

namespace {

// The frames per second of a movie whose header gives a rate or scale of 0: that of the real movies.
constexpr std::int32_t kFallbackFramesPerSecond = 25;

// The first n payload bytes, zero beyond the payload's end.
template <std::size_t n>
std::array<std::uint8_t, n> Prefix(std::span<const std::uint8_t> payload)
{
    std::array<std::uint8_t, n> bytes{};
    std::memcpy(bytes.data(), payload.data(), std::min(n, payload.size()));
    return bytes;
}

class StreamWalk {
public:
    StreamWalk(TAVISaver& state, std::int64_t start) : s_(state), position_(start) {}

    std::int64_t Run();

private:
    enum class Stop { AtHead, NoMore, Cut };

    Stop WalkChunks();
    bool ReadPayload(ea::FourCC id, std::uint32_t length);
    void NoteKnownChunk(ea::FourCC id);
    std::optional<std::int64_t> HandleChunk(ea::FourCC id, std::int64_t head);
    std::int64_t NextHeadAfter(std::int64_t payloadEnd, std::uint32_t payloadLength);
    std::int64_t FindNextStream();

    void OnMovieHeader();
    void OnFrame(std::int64_t head, bool key);
    void OnAudioData(std::int64_t head);
    std::optional<std::int64_t> OnAudioCount();
    std::optional<std::int64_t> OnAudioEnd();
    std::optional<std::int64_t> StepBack();
    void NoteMedia(std::int64_t head);
    bool OnlyZerosFrom(std::int64_t position);

    TAVISaver& s_;
    std::int64_t position_;
    std::int64_t fileSize_ = 0;
    std::int64_t firstMediaPos_ = -1;
    bool steppedBack_ = false;
    std::int32_t audioChunksSeen_ = 0; // SCDl chunks met while the count is unknown, each once
    std::int64_t lastAudioSeen_ = -1;  // the head of the last of them
    std::vector<std::uint8_t> buffer_;
    std::span<std::uint8_t> payload_;
    std::span<const std::uint8_t> frame_; // the payload of a frame chunk, maybe in the input's buffer
};

std::int64_t StreamWalk::Run()
{
    fileSize_ = s_.InputFile.Size();
    s_.HasVideo = false;
    s_.AudioSupported = false;
    s_.AudioChunkCount = -1;
    const Stop stop = WalkChunks();
    s_.EndedInsideChunk = stop == Stop::Cut;
    CloseOutputs(s_);
    return stop == Stop::AtHead ? FindNextStream() : 0;
}

StreamWalk::Stop StreamWalk::WalkChunks()
{
    while (position_ < fileSize_) {
        s_.InputFile.Seek(position_);
        std::array<std::uint8_t, ea::ChunkHeader::kBytes> headBytes{};
        if (s_.InputFile.Read(headBytes) < headBytes.size())
            return OnlyZerosFrom(position_) ? Stop::NoMore : Stop::Cut; // a head cut off by the end
        const ea::ChunkHeader head = ea::ChunkHeader::Load(headBytes.data());
        // No chunk id starts with a zero byte: one that does is the gap before a further stream,
        // however few zero bytes it has.
        if ((head.id & 0xFF) == 0)
            return Stop::AtHead;
        NoteKnownChunk(head.id);
        // A size below the head's own or past the end of the file: the chunk cannot be read, as
        // when the file ends inside it.
        if (head.size < ea::ChunkHeader::kBytes)
            return Stop::Cut;
        const std::uint32_t length = head.size - 8;
        const std::int64_t payloadStart = position_ + 8;
        if (length > fileSize_ - payloadStart)
            return Stop::Cut;
        if (!ReadPayload(head.id, length))
            return Stop::Cut; // the file shrank while being read
        const std::optional<std::int64_t> jump = HandleChunk(head.id, position_);
        position_ = jump ? *jump : NextHeadAfter(payloadStart + length, length);
    }
    return Stop::NoMore;
}

// A frame is only copied on into the AVI, so it is taken where it lies in the input's buffer when
// it can be. Other payloads are read into the walk's own buffer with kPayloadSlack zero bytes
// behind them for the decoders; the buffer only grows, so a payload costs no clearing of its own.
bool StreamWalk::ReadPayload(ea::FourCC id, std::uint32_t length)
{
    if (id == ea::kMV0K || id == ea::kMV0F) {
        frame_ = s_.InputFile.ReadInPlace(length);
        if (frame_.size() == length)
            return true;
    }
    const std::size_t needed = std::size_t{length} + kPayloadSlack;
    if (buffer_.size() < needed)
        buffer_.resize(needed);
    payload_ = std::span(buffer_).first(length);
    frame_ = payload_;
    if (s_.InputFile.Read(payload_) < length)
        return false;
    std::fill_n(buffer_.begin() + length, kPayloadSlack, std::uint8_t{0});
    return true;
}

// A pad byte follows an odd payload only when it is 0: files written without pad bytes go on
// directly with the next chunk's id, whose first byte is never 0.
std::int64_t StreamWalk::NextHeadAfter(std::int64_t payloadEnd, std::uint32_t payloadLength)
{
    if ((payloadLength & 1) == 0 || payloadEnd >= fileSize_)
        return payloadEnd;
    std::array<std::uint8_t, 1> pad{};
    s_.InputFile.Read(pad);
    return pad[0] == 0 ? payloadEnd + 1 : payloadEnd;
}

// Whether the file holds nothing but zero bytes from the position on: a few zero bytes at its
// end are padding, not a chunk cut short.
bool StreamWalk::OnlyZerosFrom(std::int64_t position)
{
    s_.InputFile.Seek(position);
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> rest{};
    const std::size_t got = s_.InputFile.Read(rest);
    return std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(got),
                       [](std::uint8_t b) { return b == 0; });
}

std::int64_t StreamWalk::FindNextStream()
{
    s_.InputFile.Seek(position_);
    std::array<std::uint8_t, 4096> block{};
    std::int64_t at = position_;
    while (const std::size_t got = s_.InputFile.Read(block)) {
        const auto first = std::find_if(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got),
                                        [](std::uint8_t b) { return b != 0; });
        if (first != block.begin() + static_cast<std::ptrdiff_t>(got))
            return at + (first - block.begin());
        at += static_cast<std::int64_t>(got);
    }
    return 0;
}

// A stream that holds an EA chunk, even a damaged one, is reported on; bytes that hold none are not.
void StreamWalk::NoteKnownChunk(ea::FourCC id)
{
    constexpr ea::FourCC kKnown[] = {ea::kSCHl, ea::kSCEl, ea::kSCCl, ea::kSCDl, ea::kSCLl,
                                     ea::kMVhd, ea::kMV0K, ea::kMV0F};
    if (std::find(std::begin(kKnown), std::end(kKnown), id) != std::end(kKnown))
        s_.FoundEaChunk = true;
}

std::optional<std::int64_t> StreamWalk::HandleChunk(ea::FourCC id, std::int64_t head)
{
    if (id == ea::kSCHl) {
        ReadAudioStreamHeader(s_, payload_);
        MpegAudioOpen(s_);
    } else if (id == ea::kSCEl)
        return OnAudioEnd();
    else if (id == ea::kSCCl)
        return OnAudioCount();
    else if (id == ea::kSCDl)
        OnAudioData(head);
    else if (id == ea::kMVhd)
        OnMovieHeader();
    else if (id == ea::kMV0K || id == ea::kMV0F)
        OnFrame(head, id == ea::kMV0K);
    return std::nullopt;
}

void StreamWalk::OnMovieHeader()
{
    const ea::MovieHeader h = ea::MovieHeader::LoadPayload(Prefix<ea::MovieHeader::kPayloadBytes>(payload_).data());
    s_.FrameWidth = h.FrameWidth;
    s_.FrameHeight = h.FrameHeight;
    s_.FrameCount = static_cast<std::int32_t>(h.FrameCount);
    s_.MaxFrameSize = static_cast<std::int32_t>(h.MaxFrameSize);
    s_.FrameRate = static_cast<std::int32_t>(h.FrameRate);
    s_.FrameScale = static_cast<std::int32_t>(h.FrameScale);
    // A rate that cannot be divided by does not cost the movie: it is written at the rate of the
    // real movies, and the driver tells the damage.
    if (s_.FrameRate == 0 || s_.FrameScale == 0) {
        s_.DamagedFrameRate.emplace(s_.FrameRate, s_.FrameScale);
        s_.FrameRate = kFallbackFramesPerSecond;
        s_.FrameScale = 1;
    }
    s_.FrameLeft = 0;
    s_.FrameTop = 0;
    s_.HasVideo = true;
}

void StreamWalk::NoteMedia(std::int64_t head)
{
    if (firstMediaPos_ == -1)
        firstMediaPos_ = head;
}

void StreamWalk::OnFrame(std::int64_t head, bool key)
{
    NoteMedia(head);
    if (!s_.AudioSupported || s_.AudioChunkCount != -1)
        OpenOutputs(s_);
    if (s_.Avi)
        AddVideoFrame(s_, frame_, key);
    // Counted also when only the sound is written (the AVI left alone with -n).
    if (s_.OutputsOpen)
        ++s_.FramesTaken;
}

void StreamWalk::OnAudioData(std::int64_t head)
{
    NoteMedia(head);
    if (s_.AudioChunkCount == -1 && head > lastAudioSeen_) {
        ++audioChunksSeen_;
        lastAudioSeen_ = head;
    }
    if (s_.AudioChunkCount != -1)
        OpenOutputs(s_);
    if (!s_.OutputsOpen || !s_.AudioSupported)
        return;
    // An AVI opened before the audio header was known has no audio stream to take the chunk.
    const bool toAvi = s_.Avi && s_.Avi->HasAudioStream();
    if (!toAvi && !s_.Wav)
        return;
    // A codec-23 chunk after the stream's SCEl has no decoder left: it adds nothing.
    if (s_.Codec == kCodecMpeg && !s_.MpegDecoder)
        return;
    DecodeAudioChunk(s_, payload_);
    if (toAvi)
        AddAudioChunk(s_);
    if (s_.Wav)
        AppendPcm(s_);
    ++s_.AudioChunksTaken;
}

std::optional<std::int64_t> StreamWalk::OnAudioCount()
{
    if (s_.AudioChunkCount != -1)
        return std::nullopt;
    s_.AudioChunkCount = static_cast<std::int32_t>(StreamValue(s_, ea::LoadLE32OrZero(payload_)));
    return StepBack();
}

// The audio ended without a count. The SCDl chunks met so far are the count: the loop goes back
// to the first media chunk and writes them with their frames, the Layer III glue kept for them.
// With none met the audio is left out, and the frames held back waiting for the count are read
// again so that they still reach the AVI. Either way the count is known from here on, so this
// step back cannot repeat (also after an SCCl of -1 went back once).
std::optional<std::int64_t> StreamWalk::OnAudioEnd()
{
    if (s_.AudioChunkCount != -1) {
        MpegAudioClose(s_);
        return std::nullopt;
    }
    s_.AudioChunkCount = audioChunksSeen_;
    if (audioChunksSeen_ == 0 || !s_.AudioSupported) {
        MpegAudioClose(s_);
        s_.AudioSupported = false;
    }
    // Only media held back are read again: an output already open has taken them.
    if (firstMediaPos_ == -1 || s_.OutputsOpen)
        return std::nullopt;
    return firstMediaPos_;
}

// Back to the first media chunk, once per stream: a count that reads as -1 ("none yet") must
// not send the loop round again.
std::optional<std::int64_t> StreamWalk::StepBack()
{
    if (firstMediaPos_ == -1 || steppedBack_)
        return std::nullopt;
    steppedBack_ = true;
    return firstMediaPos_;
}

} // namespace

std::int64_t DemuxStream(TAVISaver& state, std::int64_t startPosition, const std::string& fileName)
{
    try {
        state.InputFile = File::OpenRead(fileName);
        try {
            const std::int64_t next = StreamWalk(state, startPosition).Run();
            state.InputFile.Close();
            return next;
        } catch (...) {
            AbandonOutputs(state);
            throw;
        }
    } catch (const ea::io::FileError& e) {
        // A file failure ends the run like any other, told in the file layer's words.
        throw RunError(e.what());
    } catch (const OutputError& e) {
        throw RunError(e.what());
    }
}

} // namespace spoolcat
