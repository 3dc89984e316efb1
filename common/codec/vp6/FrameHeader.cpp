// The frame header: plain bytes, then the first range-coded fields.
#include "codec/vp6/FrameHeader.h"

namespace vp6 {

namespace {

constexpr int kHighestVersion = 8;

// Filter mode, variance threshold, vector limit and filter set, where the frame sends them.
void ReadFilterSettings(RangeDecoder& rc, StreamSettings& s)
{
    if (rc.ReadFlag()) {
        s.FilterMode = 2;
        // Versions before 8 send the threshold in units of 32.
        s.VarianceThreshold = rc.ReadBits(5) << (s.Version < 8 ? 5 : 0);
        s.MaxVectorLength = 2 << rc.ReadBits(3);
    } else {
        s.FilterMode = rc.ReadFlag() ? 1 : 0;
    }
    s.FilterSelection = s.Version > 7 ? rc.ReadBits(4) : 16;
}

} // namespace

Status ReadFrameHeader(std::span<const std::uint8_t> frame, StreamSettings& settings, FrameHeader& header,
                       RangeDecoder& main)
{
    header = FrameHeader{};
    if (frame.empty())
        return Status::Truncated;
    header.KeyFrame = (frame[0] & 0x80) == 0;
    header.Quantizer = (frame[0] >> 1) & 0x3F;
    header.SeparateCoefficients = (frame[0] & 1) != 0;

    std::size_t at = 1;
    int version = settings.Version;
    int profile = settings.Profile;
    if (header.KeyFrame) {
        if (frame.size() < 2)
            return Status::Truncated;
        version = frame[1] >> 3;
        profile = (frame[1] >> 1) & 3;
        header.Interlaced = (frame[1] & 1) != 0;
        if (version > kHighestVersion)
            return Status::BadVersion;
        if (header.Interlaced)
            return Status::Unsupported;
        at = 2;
    }

    // The coefficient partition's offset, counted from the frame's first byte.
    std::size_t coefficientsAt = 0;
    const bool hasOffset = header.SeparateCoefficients || profile == 0;
    if (hasOffset) {
        if (frame.size() < at + 2)
            return Status::Truncated;
        coefficientsAt = static_cast<std::size_t>((frame[at] << 8) | frame[at + 1]);
        at += 2;
    }
    if (header.KeyFrame) {
        if (frame.size() < at + 4)
            return Status::Truncated;
        header.MbRows = frame[at];
        header.MbCols = frame[at + 1];
        header.DisplayMbRows = frame[at + 2];
        header.DisplayMbCols = frame[at + 3];
        at += 4;
    }
    if (!main.Start(frame.subspan(at)))
        return Status::Truncated;

    // An offset of 2 names no partition of its own: the coefficients then follow in the main data.
    const bool separate = hasOffset && coefficientsAt != 2;
    if (separate && coefficientsAt >= frame.size())
        return Status::Truncated;

    bool readFilter = false;
    if (header.KeyFrame) {
        header.ScalingMode = main.ReadBits(2);
        settings.Version = version;
        settings.Profile = profile;
        readFilter = profile != 0;
    } else {
        header.RefreshGolden = main.ReadFlag() != 0;
        if (profile != 0) {
            settings.Deblock = main.ReadFlag() != 0;
            if (settings.Deblock)
                main.ReadFlag(); // unused by any decoder
            if (version > 7)
                readFilter = main.ReadFlag() != 0;
        }
    }
    if (readFilter)
        ReadFilterSettings(main, settings);
    header.Huffman = main.ReadFlag() != 0;
    if (separate)
        header.CoefficientData = frame.subspan(coefficientsAt);
    return Status::Decoded;
}

} // namespace vp6
