// Reading and writing the tagged audio header.
#include "ea/AudioHeader.h"

#include "ea/ByteOrder.h"
#include "ea/Container.h"

#include <algorithm>
#include <array>

namespace ea {

namespace {

constexpr std::uint8_t kLongLength = 0xFF;     // the length follows in 4 big-endian bytes
constexpr std::uint8_t kStandAlone = 0xFD;     // one of the 0xFC-0xFE markers that have no length
constexpr std::size_t kGstrPrefixBytes = 8;    // "GSTR" and 4 bytes nobody reads
constexpr std::array<std::uint8_t, 4> kGstrTail{1, 0, 0, 0};

bool IsMarker(std::uint8_t tag) { return tag >= 0xFC && tag <= 0xFE; }

void StoreItem(AudioFormat& f, std::uint8_t tag, std::uint32_t value)
{
    const auto v = static_cast<std::int32_t>(value);
    switch (tag) {
    case kTagChannelsShort:
    case kTagChannels: f.Channels = v; break;
    case kTagRevision: f.Revision = v; break;
    case kTagSampleRate: f.SampleRate = v; break;
    case kTagSampleCount: f.SampleCount = v; break;
    case kTagCodec: f.Codec = v; break;
    default: break;
    }
}

void LoadItems(std::span<const std::uint8_t> header, AudioFormat& f)
{
    std::size_t cursor = 0;
    while (cursor < header.size() && header[cursor] != kTagEnd) {
        const std::uint8_t tag = header[cursor++];
        if (IsMarker(tag))
            continue;
        if (cursor >= header.size())
            break;
        std::uint64_t length = header[cursor++];
        if (length == kLongLength) {
            if (header.size() - cursor < 4)
                break;
            length = LoadBE32(header.data() + cursor);
            cursor += 4;
        }
        if (length > header.size() - cursor)
            break; // an item running past the payload ends the header
        StoreItem(f, tag, LoadBE(header.subspan(cursor, static_cast<std::size_t>(length))));
        cursor += static_cast<std::size_t>(length);
    }
}

int ValueBytes(std::uint32_t v)
{
    int bytes = 1;
    while (bytes < 4 && (v >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

void AppendItem(std::vector<std::uint8_t>& out, const AudioHeaderItem& item)
{
    const auto bytes = static_cast<std::size_t>(item.Bytes < 0 ? 0 : item.Bytes);
    out.push_back(item.Tag);
    if (bytes < kLongLength) {
        out.push_back(static_cast<std::uint8_t>(bytes));
    } else {
        out.push_back(kLongLength);
        std::array<std::uint8_t, 4> length{};
        StoreBE(length, static_cast<std::uint32_t>(bytes));
        out.insert(out.end(), length.begin(), length.end());
    }
    const std::size_t at = out.size();
    out.resize(at + bytes);
    StoreBE(std::span(out).subspan(at), item.Value);
}

} // namespace

std::optional<AudioFormat> LoadAudioHeader(std::span<const std::uint8_t> payload, const AudioFormat& base)
{
    if (payload.size() < 4)
        return std::nullopt;
    AudioFormat f = base;
    const FourCC marker = LoadFourCC(payload.data());
    if (marker == kPT00) {
        f.Marker = HeaderMarker::PT;
        LoadItems(payload.subspan(4), f);
    } else if (marker == kGSTR) {
        f.Marker = HeaderMarker::GSTR;
        LoadItems(payload.subspan(std::min(kGstrPrefixBytes, payload.size())), f);
    } else {
        return std::nullopt;
    }
    return f;
}

std::vector<AudioHeaderItem> AudioHeaderItems(const AudioFormat& f)
{
    std::vector<AudioHeaderItem> items;
    const auto add = [&items](std::uint8_t tag, std::int32_t v) {
        const auto value = static_cast<std::uint32_t>(v);
        items.push_back({tag, value, ValueBytes(value)});
    };
    add(kTagRevision, f.Revision);
    add(kTagSampleCount, f.SampleCount);
    add(kTagCodec, f.Codec);
    add(kTagChannels, f.Channels);
    add(kTagSampleRate, f.SampleRate);
    return items;
}

std::vector<std::uint8_t> StoreAudioHeader(HeaderMarker marker, std::span<const AudioHeaderItem> items)
{
    std::array<std::uint8_t, kGstrPrefixBytes> prefix{};
    StoreLE32(prefix.data(), marker == HeaderMarker::GSTR ? kGSTR : kPT00);
    std::copy(kGstrTail.begin(), kGstrTail.end(), prefix.begin() + 4);
    std::vector<std::uint8_t> out(prefix.begin(), prefix.begin() + (marker == HeaderMarker::GSTR ? 8 : 4));
    out.push_back(kStandAlone);
    for (const AudioHeaderItem& item : items)
        AppendItem(out, item);
    out.push_back(kTagEnd);
    return out;
}

std::vector<std::uint8_t> StoreAudioHeader(const AudioFormat& format)
{
    return StoreAudioHeader(format.Marker, AudioHeaderItems(format));
}

} // namespace ea
