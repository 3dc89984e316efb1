// What the encoder's vector code shares: the x86 intrinsics where the build uses them, and the
// packing of two 16-bit values into one lane.
//
// The vector code is built for x86-64 with GCC or clang and chosen at run time, on Windows too:
// there the stack is only 16-byte aligned, so the MinGW build moves vectors to and from memory
// with unaligned instructions only (see eat_eaxa_encoder in common/CMakeLists.txt).
#pragma once

#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define EAXA_VECTORS 1
// GCC 12's AVX-512 headers fill the unused merge operand of unmasked instructions with an
// undefined value, which its uninitialised-use check then reports wherever they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace eaxa {

// Two 16-bit values as one 32-bit lane, the first in the low half: a history (last sample low,
// the one before high) or a predictor pair, so that one multiply-add of 16-bit pairs makes the
// prediction.
constexpr std::int32_t PackedPair(std::int32_t low, std::int32_t high)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) | static_cast<std::uint32_t>(high) << 16);
}

} // namespace eaxa
