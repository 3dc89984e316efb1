// Sound files built in code for the sound-input tests and the fuzz seeds: WAV and AIFF files of
// any sample kind, their sizes set as a program writing to a pipe leaves them, and a set of small
// valid files of every kind the input reads without outside tools.
#pragma once

#include "support/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eatest {

// Little- and big-endian numbers of `bytes` bytes appended.
void PutLE(Bytes& b, std::uint32_t v, int bytes);
void PutBE(Bytes& b, std::uint32_t v, int bytes);

// A WAV file: format tag 1 (integer PCM) or 3 (float), the samples as raw little-endian bytes.
Bytes Wav(int tag, int channels, int rate, int bits, const Bytes& data);

// A Wav file with its outer size and data size (bytes 4 and 40) set to these.
Bytes WithSizes(Bytes wav, std::uint32_t riffSize, std::uint32_t dataSize);

// A 16-bit mono AIFF file: COMM (1 channel, `frames` sample frames, 16 bits, the rate as an 80-bit
// float) and SSND of soundBytes + 8 bytes; the samples as raw big-endian bytes.
Bytes Aiff(std::uint32_t rate, std::uint32_t frames, std::uint32_t soundBytes, const Bytes& bigEndianData);

struct SoundFixture {
    std::string Name;
    Bytes File;
};

// Short WAV and AIFF files: 8, 16, 24-bit and float samples, 1, 2 and 6 channels, rates from
// 1000 to 96000 Hz, one cut short and some with a pipe writer's sizes.
std::vector<SoundFixture> SoundFixtures();

} // namespace eatest
