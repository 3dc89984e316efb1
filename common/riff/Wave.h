// The WAV vocabulary: its form type, its chunk ids and WAVEFORMATEX, which is also the "strf"
// payload of an AVI audio stream.
#pragma once

#include "riff/Chunk.h"

#include <cstdint>
#include <span>

namespace ea::riff {

inline constexpr FourCC kWAVE = MakeFourCC("WAVE"); // form type of a WAV file
inline constexpr FourCC kFmt = MakeFourCC("fmt ");  // the sound's format (WaveFormat)
inline constexpr FourCC kData = MakeFourCC("data"); // the samples

inline constexpr std::uint16_t kWaveFormatPcm = 1; // WAVE_FORMAT_PCM

// WAVEFORMATEX with its cbSize field: 18 bytes, as written into "fmt " and an audio "strf".
struct WaveFormat {
    std::uint16_t FormatTag = kWaveFormatPcm;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    std::uint16_t ExtraBytes = 0; // cbSize: bytes of a format-specific tail after these fields

    static constexpr std::size_t kBytes = 18;
    constexpr bool operator==(const WaveFormat&) const noexcept = default;

    static constexpr WaveFormat Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        WaveFormat f;
        f.FormatTag = r.U16();
        f.Channels = r.U16();
        f.SamplesPerSec = r.U32();
        f.AvgBytesPerSec = r.U32();
        f.BlockAlign = r.U16();
        f.BitsPerSample = r.U16();
        f.ExtraBytes = r.U16();
        return f;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter(b).U16(FormatTag).U16(Channels).U32(SamplesPerSec).U32(AvgBytesPerSec).U16(BlockAlign)
            .U16(BitsPerSample).U16(ExtraBytes);
    }
};

} // namespace ea::riff
