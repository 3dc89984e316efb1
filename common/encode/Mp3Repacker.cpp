/*
 * Turns MP3 bytes that arrive in pieces into per-granule EA frames. Push gathers input across
 * calls, passes over a leading ID3v2 tag and bytes that do not parse as a Layer III header, waits
 * for a whole frame, and drops a Xing/Info frame if it comes first. Repack appends each frame's
 * main data to a kept tail of earlier main data and copies every granule's part2_3 bits out of
 * that joined buffer, so no EA frame depends on another. Finished frames queue in frames_, with
 * their sizes in sizes_, until Take hands them out in order.
 */
#include "encode/Mp3Repacker.h"

#include "encode/Layer3Rates.h"

#include <algorithm>
#include <array>

namespace ea::encode {

namespace {

// The furthest back main_data_begin reaches (9 bits in MPEG-1, 8 in MPEG-2).
constexpr std::size_t kMaxReservoir = 511;

// Reads bits most significant first from a byte view; reading past its end is an error of the
// MP3 data.
class BitSource {
public:
    BitSource(std::span<const std::uint8_t> data, std::size_t bit) : data_(data), bit_(bit) {}

    // n from 0 to 25.
    std::uint32_t Get(unsigned n)
    {
        if (n == 0)
            return 0;
        if (bit_ + n > data_.size() * 8)
            throw Mp3RepackError("an MP3 frame ends inside its side information or main data");
        std::uint32_t window = 0;
        const std::size_t first = bit_ / 8;
        for (std::size_t i = 0; i < 4; ++i)
            window = window << 8 | (first + i < data_.size() ? data_[first + i] : 0u);
        // n is held to 25 because the bit offset inside the first byte is at most 7, and 7 + 25
        // fills the 32-bit window. For bit_ 10 and n 12, the window starts at byte 1, is shifted
        // left 2 to drop used bits, then right 20 to keep 12.
        const std::uint32_t v = (window << (bit_ % 8)) >> (32 - n);
        bit_ += n;
        return v;
    }
    void Skip(std::size_t n) { bit_ += n; }
    std::size_t Position() const { return bit_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t bit_;
};

// Appends bits most significant first to a byte vector.
class BitSink {
public:
    explicit BitSink(std::vector<std::uint8_t>& out) : out_(out) {}

    // The low n bits of v, n from 0 to 25.
    void Put(std::uint32_t v, unsigned n)
    {
        // count_ is below 8 between calls, so at most 32 bits of the 64-bit accumulator are live;
        // older bits are cut off by the byte cast. For n 0 the mask is 0 and nothing changes.
        acc_ = acc_ << n | (v & ((1u << n) - 1u));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> count_));
        }
    }
    void Copy(BitSource& in, std::size_t n)
    {
        for (; n >= 24; n -= 24)
            Put(in.Get(24), 24);
        Put(in.Get(static_cast<unsigned>(n)), static_cast<unsigned>(n));
    }
    // Zero bits up to the next byte boundary.
    void Align()
    {
        if (count_ > 0)
            Put(0, 8 - count_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned count_ = 0;
};

bool IsInfoFrame(std::span<const std::uint8_t> frame)
{
    // Only the first 48 bytes are searched, starting after the 4-byte header, so a matching byte
    // run deep in the audio data is not taken for a tag.
    const std::size_t end = std::min<std::size_t>(frame.size(), 48);
    for (std::size_t i = 4; i + 4 <= end; ++i) {
        const auto tag = frame.subspan(i, 4);
        if (std::ranges::equal(tag, std::array<std::uint8_t, 4>{'X', 'i', 'n', 'g'}) ||
            std::ranges::equal(tag, std::array<std::uint8_t, 4>{'I', 'n', 'f', 'o'}))
            return true;
    }
    return false;
}

} // namespace

bool Mp3Repacker::ParseHead(std::span<const std::uint8_t> data, FrameHead& head)
{
    if (data.size() < 4)
        return false;
    const std::uint32_t h = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 | std::uint32_t{data[2]} << 8 | data[3];
    if ((h >> 21) != 0x7FF)
        return false;
    head.Version = (h >> 19) & 3u;
    const unsigned layer = (h >> 17) & 3u;
    head.Crc = ((h >> 16) & 1u) == 0;
    const unsigned rateIndex = (h >> 12) & 15u;
    head.SampleRateIndex = (h >> 10) & 3u;
    const unsigned padding = (h >> 9) & 1u;
    head.Mode = (h >> 6) & 3u;
    head.ModeExtension = (h >> 4) & 3u;
    // Layer III only (layer bits 01), no free format, no reserved values.
    if (head.Version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || head.SampleRateIndex == 3)
        return false;
    head.SampleRate = kLayer3SampleRates[head.Version][head.SampleRateIndex];
    const bool mpeg1 = head.Version == kVersionMpeg1;
    const int kbps = mpeg1 ? kLayer3Rates1[rateIndex] : kLayer3Rates2[rateIndex];
    // For MPEG-1 at 128 kbit/s and 44100 Hz: 144000 * 128 / 44100 truncates to 417, or 418 with
    // the padding bit. MPEG-2 and 2.5 frames hold half the samples, hence 72000.
    head.Bytes = static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / head.SampleRate) + padding;
    return true;
}

bool Mp3Repacker::SkipTag()
{
    const std::size_t left = input_.size() - inputAt_;
    if (tagLeft_ > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(tagLeft_, left));
        inputAt_ += n;
        tagLeft_ -= n;
        return tagLeft_ == 0;
    }
    if (!atStart_)
        return true;
    // With fewer than 10 bytes the tag header cannot be read yet; atStart_ stays set, so the next
    // Push checks again.
    if (left < 10)
        return false;
    const std::uint8_t* p = input_.data() + inputAt_;
    atStart_ = false;
    if (p[0] == 'I' && p[1] == 'D' && p[2] == '3') {
        // The size is four 7-bit bytes plus the 10-byte tag header itself; the recursive call then
        // skips as much of the tag as input_ already holds.
        tagLeft_ = 10 + (std::uint64_t{p[6] & 0x7Fu} << 21 | std::uint64_t{p[7] & 0x7Fu} << 14 |
                         std::uint64_t{p[8] & 0x7Fu} << 7 | (p[9] & 0x7Fu));
        return SkipTag();
    }
    return true;
}

void Mp3Repacker::Push(std::span<const std::uint8_t> mp3)
{
    // Consumed bytes are dropped before the new ones are appended, so input_ keeps only unparsed
    // bytes, including a frame that was cut short.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputAt_));
    inputAt_ = 0;
    input_.insert(input_.end(), mp3.begin(), mp3.end());
    FrameHead head;
    while (SkipTag() && inputAt_ < input_.size()) {
        const std::span<const std::uint8_t> rest(input_.data() + inputAt_, input_.size() - inputAt_);
        if (rest.size() < 4)
            break;
        if (!ParseHead(rest, head)) {
            ++inputAt_; // not a frame: look for the next sync
            continue;
        }
        if (rest.size() < head.Bytes)
            break; // the rest of the frame comes with the next bytes
        inputAt_ += head.Bytes;
        const auto frame = rest.first(head.Bytes);
        // Repack also clears firstFrame_, so a Xing/Info frame is dropped only before any frame
        // has been repacked.
        if (firstFrame_ && IsInfoFrame(frame)) {
            firstFrame_ = false;
            continue;
        }
        Repack(frame, head);
    }
}

void Mp3Repacker::Repack(std::span<const std::uint8_t> frame, const FrameHead& head)
{
    const bool mpeg1 = head.Version == kVersionMpeg1;
    const int channels = head.Mode == 3 ? 1 : 2;
    // A stream may change its channel mode from frame to frame; each EA frame's header byte
    // says what its granule is.
    channels_ = channels;
    sampleRate_ = head.SampleRate;
    version_ = head.Version;
    firstFrame_ = false;
    const int granules = mpeg1 ? 2 : 1;
    // Side information per channel and granule after part2_3_length's start.
    const unsigned channelBits = mpeg1 ? 59 : 63;

    BitSource side(frame, (4 + (head.Crc ? 2 : 0)) * 8);
    const std::uint32_t mainDataBegin = side.Get(mpeg1 ? 9 : 8);
    side.Skip(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2)); // private bits
    std::array<std::uint32_t, 2> scfsi{};
    if (mpeg1)
        for (int ch = 0; ch < channels; ++ch)
            scfsi[static_cast<std::size_t>(ch)] = side.Get(4);
    // Each channel granule's 59 or 63 bits are remembered by position and copied whole later;
    // fields re-reads their start only to count block types.
    std::array<std::array<std::size_t, 2>, 2> sideAt{}; // [gr][ch] bit position in the frame
    std::array<std::array<std::uint32_t, 2>, 2> part23{};
    for (std::size_t gr = 0; gr < static_cast<std::size_t>(granules); ++gr)
        for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch) {
            sideAt[gr][ch] = side.Position();
            BitSource fields(frame, side.Position());
            part23[gr][ch] = fields.Get(12);
            fields.Skip(9 + 8 + (mpeg1 ? 4 : 9)); // big_values, global_gain, scalefac_compress
            if (fields.Get(1) != 0) {             // window_switching_flag
                if (fields.Get(2) == 2)
                    ++counts_.ShortBlocks;
                else
                    ++counts_.StartStopBlocks;
            }
            side.Skip(channelBits);
        }
    // MPEG-1 stereo side information is 9+3+8+4*59 = 256 bits (32 bytes) and mono 17 bytes. MPEG-2
    // stereo is 8+2+2*63 = 136 bits (17 bytes) and mono 9.
    const std::size_t sideEnd = (side.Position() + 7) / 8;
    if (sideEnd > frame.size())
        throw Mp3RepackError("an MP3 frame ends inside its side information");

    // The reservoir: only the last kMaxReservoir bytes can be reached back.
    if (mainData_.size() > kMaxReservoir)
        mainData_.erase(mainData_.begin(), mainData_.end() - static_cast<std::ptrdiff_t>(kMaxReservoir));
    // Example: with 300 bytes kept and main_data_begin 120, this frame's main data starts at byte
    // 180 of mainData_, inside earlier frames; its own main data follows the trimmed tail.
    const bool reachable = mainDataBegin <= mainData_.size();
    const std::size_t start = reachable ? mainData_.size() - mainDataBegin : 0;
    mainData_.insert(mainData_.end(), frame.begin() + static_cast<std::ptrdiff_t>(sideEnd), frame.end());
    // A frame that reaches back before the kept data yields no EA frames. Its main data was still
    // appended above, so later frames can reach into it.
    if (!reachable) {
        ++counts_.FramesWithoutMainData;
        return;
    }

    // Granules and channels are read in order, each taking exactly part2_3_length bits, so main
    // walks the joined buffer without seeking. Running past its end throws Mp3RepackError.
    BitSource main(mainData_, start * 8);
    for (std::size_t gr = 0; gr < static_cast<std::size_t>(granules); ++gr) {
        const std::size_t before = frames_.size();
        BitSink ea(frames_);
        ea.Put(0, 8); // lead byte
        // Header byte: bits 7-6 version, 5-4 sample-rate index, 3-2 mode, 1-0 mode extension.
        ea.Put(head.Version << 6 | head.SampleRateIndex << 4 | head.Mode << 2 | head.ModeExtension, 8);
        ea.Put(mpeg1 ? static_cast<std::uint32_t>(gr) : 0u, 1);
        if (mpeg1 && gr == 1)
            for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch)
                ea.Put(scfsi[ch], 4);
        for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch) {
            BitSource fields(frame, sideAt[gr][ch]);
            ea.Copy(fields, channelBits);
        }
        for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch)
            ea.Copy(main, part23[gr][ch]);
        ea.Align();
        if (head.Mode == 1 && (head.ModeExtension & 2u) != 0)
            ++counts_.MiddleSide;
        ++counts_.Granules;
        sizes_.push_back(static_cast<std::uint32_t>(frames_.size() - before));
    }
}

void Mp3Repacker::Take(std::size_t count, std::vector<std::uint8_t>& out)
{
    count = std::min(count, Ready());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += sizes_[taken_ + i];
    const auto from = frames_.begin() + static_cast<std::ptrdiff_t>(takenBytes_);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(bytes));
    taken_ += count;
    takenBytes_ += bytes;
    // Once everything is taken, the buffers are emptied whole. Otherwise the taken prefix is
    // erased only past 64 KiB, so taking one frame at a time does not shift the buffer on every
    // call.
    if (taken_ == sizes_.size()) {
        frames_.clear();
        sizes_.clear();
        taken_ = 0;
        takenBytes_ = 0;
    } else if (takenBytes_ > 65536) {
        // Keep what has been taken from piling up while a caller leaves frames waiting.
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(takenBytes_));
        sizes_.erase(sizes_.begin(), sizes_.begin() + static_cast<std::ptrdiff_t>(taken_));
        taken_ = 0;
        takenBytes_ = 0;
    }
}

} // namespace ea::encode
