/*
 * Builds WAV and AIFF files byte by byte for tests, with sample data from generated sine tones.
 * Wav and Aiff append each header field in the file's byte order with PutLE or PutBE, then append
 * the sample bytes unchanged. WithSizes overwrites the two size fields of a Wav result, for files
 * whose sizes are zero or too large. SoundFixtures builds one stereo WAV and one AIFF first,
 * because the cut and resized variants are copies of them.
 */
#include "support/SoundFixtures.h"

#include <cmath>
#include <stdexcept>
#include <cstring>
#include <numbers>

namespace eatest {

// Appends the lowest byte first, for example v = 0x1234 with 2 bytes gives 34 12; PutBE below
// appends the same bytes highest first.
void PutLE(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBE(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

namespace {

void PutText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// A tone of `frames` samples per channel, each channel a little higher, as `bits`-bit integers.
Bytes Tone(int channels, int frames, int bits)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The peak is 0.6 of full scale, and channel c runs at 0.01 + 0.003·c cycles per
            // sample, so no two channels are alike.
            const double v = 0.6 * std::sin(2 * std::numbers::pi * (0.01 + 0.003 * c) * i);
            // Scales by 2^(bits-1), so a 16-bit peak is about 19661. 8-bit WAV samples are
            // unsigned and get 128 added. A negative value cast to uint32 keeps its
            // two's-complement low bytes, which PutLE writes.
            const auto scaled = static_cast<std::int32_t>(std::lround(v * std::ldexp(1.0, bits - 1)));
            PutLE(b, bits == 8 ? static_cast<std::uint32_t>(scaled + 128) : static_cast<std::uint32_t>(scaled), bits / 8);
        }
    return b;
}

} // namespace

Bytes Wav(int tag, int channels, int rate, int bits, const Bytes& data)
{
    Bytes b;
    PutText(b, "RIFF");
    // 36 is the "WAVE" type, the 8-byte fmt head, the 16-byte fmt body and the 8-byte data head,
    // so the whole file is 44 + data bytes. No pad byte is added after odd-sized data.
    PutLE(b, static_cast<std::uint32_t>(36 + data.size()), 4);
    PutText(b, "WAVEfmt ");
    PutLE(b, 16, 4);
    PutLE(b, static_cast<std::uint32_t>(tag), 2);
    PutLE(b, static_cast<std::uint32_t>(channels), 2);
    PutLE(b, static_cast<std::uint32_t>(rate), 4);
    // Byte rate and block align both come from the other fields, for example 22050 × 2 × 16 / 8 =
    // 88200.
    PutLE(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    PutLE(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
    PutLE(b, static_cast<std::uint32_t>(bits), 2);
    PutText(b, "data");
    PutLE(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes WithSizes(Bytes wav, std::uint32_t riffSize, std::uint32_t dataSize)
{
    // 44 is the header length Wav writes. The RIFF size sits at bytes 4..7 and the data size at
    // 40..43, each written low byte first.
    if (wav.size() < 44)
        throw std::invalid_argument("not a WAV file that Wav made");
    for (int i = 0; i < 4; ++i) {
        wav[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        wav[static_cast<std::size_t>(40 + i)] = static_cast<std::uint8_t>(dataSize >> (8 * i));
    }
    return wav;
}

Bytes Aiff(std::uint32_t rate, std::uint32_t frames, std::uint32_t soundBytes, const Bytes& bigEndianData)
{
    Bytes b;
    PutText(b, "FORM");
    // 4 for "AIFF", 26 for COMM (8-byte head plus 18-byte body) and 16 for the SSND head with its
    // offset and block-size fields. The FORM size follows the data actually given, while the SSND
    // size follows soundBytes.
    PutBE(b, static_cast<std::uint32_t>(4 + 26 + 16 + bigEndianData.size()), 4);
    PutText(b, "AIFFCOMM");
    PutBE(b, 18, 4);
    PutBE(b, 1, 2);
    PutBE(b, frames, 4);
    PutBE(b, 16, 2);
    // The rate as an 80-bit float: the exponent, then the mantissa with its leading 1.
    int exponent = 31;
    // Finds the highest set bit of rate. For 11025 that is bit 13, so the exponent field is 16383
    // + 13 = 16396 and the mantissa is 11025 << 18, with its leading 1 at the top.
    while (exponent > 0 && (rate >> exponent) == 0)
        --exponent;
    PutBE(b, static_cast<std::uint32_t>(16383 + exponent), 2);
    PutBE(b, rate << (31 - exponent), 4);
    PutBE(b, 0, 4);
    PutText(b, "SSND");
    PutBE(b, soundBytes + 8, 4);
    PutBE(b, 0, 4); // offset
    PutBE(b, 0, 4); // block size
    b.insert(b.end(), bigEndianData.begin(), bigEndianData.end());
    return b;
}

std::vector<SoundFixture> SoundFixtures()
{
    const Bytes stereo = Wav(1, 2, 22050, 16, Tone(2, 3000, 16));
    Bytes floats;
    for (int i = 0; i < 2000; ++i) {
        // Each float's bit pattern is copied into an integer, so the WAV holds IEEE floats as
        // little-endian 32-bit words.
        const float v = static_cast<float>(0.8 * std::sin(0.05 * i));
        std::uint32_t u = 0;
        static_assert(sizeof u == sizeof v);
        std::memcpy(&u, &v, sizeof u);
        PutLE(floats, u, 4);
    }
    Bytes big;
    const Bytes mono = Tone(1, 1500, 16);
    // Rebuilds each little-endian 16-bit tone sample and writes it high byte first, because AIFF
    // data is big-endian.
    for (std::size_t i = 0; i + 1 < mono.size(); i += 2)
        PutBE(big, static_cast<std::uint32_t>(mono[i] | mono[i + 1] << 8), 2);
    const Bytes aiff = Aiff(11025, 1500, 3000, big);
    // cut.wav keeps the 44-byte header plus 4000 bytes (1000 stereo 16-bit frames) while its
    // header still claims 12000. cut.aiff loses its last 1000 bytes the same way, and streamed.wav
    // has both sizes zero.
    return {
        {"stereo-16.wav", stereo},
        {"mono-8.wav", Wav(1, 1, 8000, 8, Tone(1, 2000, 8))},
        {"mono-24.wav", Wav(1, 1, 48000, 24, Tone(1, 2000, 24))},
        {"float.wav", Wav(3, 1, 44100, 32, floats)},
        {"six-channels.wav", Wav(1, 6, 32000, 16, Tone(6, 1000, 16))},
        {"slow.wav", Wav(1, 1, 1000, 16, Tone(1, 300, 16))},
        {"fast.wav", Wav(1, 2, 96000, 16, Tone(2, 4000, 16))},
        {"cut.wav", Bytes(stereo.begin(), stereo.begin() + 44 + 4 * 1000)},
        {"streamed.wav", WithSizes(stereo, 0, 0)},
        {"sox-pipe.wav", WithSizes(stereo, 0x7FFFF024, 0x7FFFF000)},
        {"mono.aiff", aiff},
        {"cut.aiff", Bytes(aiff.begin(), aiff.end() - 1000)},
    };
}

} // namespace eatest
