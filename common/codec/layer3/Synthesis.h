// The polyphase synthesis filterbank of ISO/IEC 11172-3: 32 subband samples in, 32 output
// samples out per step, at a full scale of 32768.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace layer3 {

// ISO/IEC 11172-3 Table 3-B.3: synthesis window D[0..256] times 65536 (exact integers)
inline constexpr std::array<std::int32_t, 257> kSynthesisWindowHalf{
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26, -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68,
    -73, -79, -85, -91, -97, -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183,
    -190, -196, -202, -208, 213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189,
    177, 163, 146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428,
    -1498, -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075,
    -2085, -2087, -2080, -2063, 2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131,
    970, 794, 605, 402, 185, -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004,
    -3351, -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
    -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959, -9966,
    -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134, 6574, 5959, 5288,
    4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540, -9975, -11455,
    -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947,
    -33791, -35640, -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534,
    -55178, -56778, -58333, -59838, -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679,
    -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992, 75038,
};

// D[i] x 32768 for i = 0..511; D[512 - i] = -D[i] except at multiples of 64, where it is +D[i].
inline constexpr auto kSynthesisWindow = [] {
    std::array<float, 512> w{};
    for (std::size_t i = 0; i <= 256; ++i)
        w[i] = static_cast<float>(kSynthesisWindowHalf[i]) * 0.5f;
    for (std::size_t i = 257; i < 512; ++i) {
        const std::size_t mirror = 512 - i;
        w[i] = mirror % 64 == 0 ? w[mirror] : -w[mirror];
    }
    return w;
}();

// One channel's filter memory: the last 16 matrixing results V (64 values each) in a ring;
// the newest sits at slot Position, the one n steps older at slot (Position + n) mod 16.
struct SynthState {
    std::array<float, 16 * 64> History{};
    std::uint8_t Position = 1;
};

// a[n] = sum over k of s[k] cos(pi n (2k + 1)/64), n = 0..31: the matrixing's 32-point DCT.
void Dct32(std::span<const float, 32> s, std::span<float, 32> a);

// One step of the synthesis filter for one time slot.
void Synthesize(SynthState& state, std::span<const float, 32> subbands, std::span<float, 32> out);

// The 18 steps of a granule: slot t's 32 subband samples at slots[32 t], its output at out[32 t].
// The same as 18 calls of Synthesize; the matrixing runs on four slots at a time.
void SynthesizeGranule(SynthState& state, std::span<const float, 576> slots, std::span<float, 576> out);

} // namespace layer3
