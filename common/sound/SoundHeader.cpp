#include "sound/SoundHeader.h"

#include "sound/SoundBytes.h"

#include "riff/Wave.h"

#include <array>

namespace ea::sound {

namespace {

constexpr FourCC kRIFX = MakeFourCC("RIFX"); // a RIFF file with big-endian numbers
constexpr FourCC kFORM = MakeFourCC("FORM"); // the outer chunk of an AIFF file
constexpr FourCC kAIFF = MakeFourCC("AIFF");
constexpr FourCC kAIFC = MakeFourCC("AIFC"); // AIFF that may be compressed
constexpr FourCC kCOMM = MakeFourCC("COMM"); // AIFF's common chunk: channels, sample frames, ...
constexpr FourCC kSSND = MakeFourCC("SSND"); // AIFF's sound data

// Sizes from here on are what writers that cannot go back put in place of one.
constexpr std::uint32_t kPlaceholderBytes = 0x7F000000;
// Chunks looked at before giving up on finding the sound's.
constexpr int kMaxChunks = 4096;

// WAV format tags whose blocks are whole samples, so that bytes / block align counts them:
// integers, floats, A-law, mu-law and the extensible form.
bool PlainWaveFormat(std::uint16_t tag)
{
    return tag == riff::kWaveFormatPcm || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
}

struct ChunkHead {
    FourCC Id = 0;
    std::uint32_t Size = 0;
};

class ChunkWalk {
public:
    ChunkWalk(SoundBytes& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // The head of the chunk at `at_`; false at the end of the file or of the walk.
    bool Next(ChunkHead& head)
    {
        std::array<std::uint8_t, 8> b{};
        if (++chunks_ > kMaxChunks || bytes_.ReadAt(at_, b) < b.size())
            return false;
        head.Id = LoadFourCC(b.data());
        head.Size = bigEndian_ ? LoadBE32(b.data() + 4) : LoadLE32(b.data() + 4);
        payload_ = at_ + 8;
        at_ = payload_ + static_cast<std::int64_t>(riff::PaddedSize(head.Size));
        return true;
    }
    std::int64_t Payload() const noexcept { return payload_; }
    bool Read(std::span<std::uint8_t> into) { return bytes_.ReadAt(payload_, into) == into.size(); }
    void Start(std::int64_t at) noexcept { at_ = at; }

private:
    SoundBytes& bytes_;
    bool bigEndian_;
    std::int64_t at_ = 0;
    std::int64_t payload_ = 0;
    int chunks_ = 0;
};

// riffSize: the outer chunk's size, which tells a streamed file (its data size 0, the sound
// after it uncounted) from one that is empty (other chunks may follow its data chunk).
HeaderLength WaveLength(SoundBytes& bytes, bool bigEndian, std::uint32_t riffSize)
{
    HeaderLength length;
    length.Recognized = true;
    ChunkWalk walk(bytes, bigEndian);
    walk.Start(12);
    std::uint16_t tag = 0;
    std::uint16_t blockAlign = 0;
    for (ChunkHead head; walk.Next(head);) {
        if (head.Id == riff::kFmt && head.Size >= 16) {
            std::array<std::uint8_t, 16> f{};
            if (!walk.Read(f))
                break;
            tag = bigEndian ? LoadBE16(f.data()) : LoadLE16(f.data());
            blockAlign = bigEndian ? LoadBE16(f.data() + 12) : LoadLE16(f.data() + 12);
        } else if (head.Id == riff::kData) {
            const bool uncounted = riffSize >= kPlaceholderBytes || 8 + std::int64_t{riffSize} <= walk.Payload();
            if (head.Size == 0 && uncounted && walk.Payload() < bytes.Size())
                length.OpenDataSize = walk.Payload() - 4;
            else if (head.Size < kPlaceholderBytes && blockAlign > 0 && PlainWaveFormat(tag))
                length.Frames = head.Size / blockAlign;
            break;
        }
    }
    return length;
}

HeaderLength AiffLength(SoundBytes& bytes)
{
    HeaderLength length;
    length.Recognized = true;
    ChunkWalk walk(bytes, true);
    walk.Start(12);
    std::optional<std::uint32_t> frames;
    std::optional<std::uint32_t> soundBytes;
    for (ChunkHead head; (!frames || !soundBytes) && walk.Next(head);) {
        if (head.Id == kCOMM && head.Size >= 6) {
            std::array<std::uint8_t, 6> c{};
            if (!walk.Read(c))
                break;
            frames = LoadBE32(c.data() + 2);
        } else if (head.Id == kSSND) {
            soundBytes = head.Size;
        }
    }
    if (frames && *frames > 0 && soundBytes && *soundBytes < kPlaceholderBytes)
        length.Frames = *frames;
    return length;
}

} // namespace

HeaderLength ReadHeaderLength(SoundBytes& bytes)
{
    std::array<std::uint8_t, 12> head{};
    if (bytes.ReadAt(0, head) < head.size())
        return {};
    const FourCC outer = LoadFourCC(head.data());
    const FourCC form = LoadFourCC(head.data() + 8);
    if ((outer == riff::kRIFF || outer == kRIFX) && form == riff::kWAVE)
        return WaveLength(bytes, outer == kRIFX, outer == kRIFX ? LoadBE32(head.data() + 4) : LoadLE32(head.data() + 4));
    if (outer == kFORM && (form == kAIFF || form == kAIFC))
        return AiffLength(bytes);
    return {};
}

} // namespace ea::sound
