// The interpolation filters that form an 8x8 prediction between pixels: bilinear in eighths of a
// pixel, and the four-tap filters (17 sets, a frame chooses one) in quarters of a luma pixel,
// one direction at a time or both (rows first). src points at the block's whole-pixel position;
// the filters read one pixel before it and two after it in the direction they filter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vp6 {

using FourTaps = std::array<std::int16_t, 4>;

// The four-tap filters: [set][position in eighths] (the even positions are the ones used).
inline constexpr std::array<std::array<FourTaps, 8>, 17> kFourTapFilters{{
    {{{0, 128, 0, 0}, {-3, 122, 9, 0}, {-4, 109, 24, -1}, {-5, 91, 45, -3},
      {-4, 68, 68, -4}, {-3, 45, 91, -5}, {-1, 24, 109, -4}, {0, 9, 122, -3}}},
    {{{0, 128, 0, 0}, {-4, 124, 9, -1}, {-5, 110, 25, -2}, {-6, 91, 46, -3},
      {-5, 69, 69, -5}, {-3, 46, 91, -6}, {-2, 25, 110, -5}, {-1, 9, 124, -4}}},
    {{{0, 128, 0, 0}, {-4, 123, 10, -1}, {-6, 110, 26, -2}, {-7, 92, 47, -4},
      {-6, 70, 70, -6}, {-4, 47, 92, -7}, {-2, 26, 110, -6}, {-1, 10, 123, -4}}},
    {{{0, 128, 0, 0}, {-5, 124, 10, -1}, {-7, 110, 27, -2}, {-7, 91, 48, -4},
      {-6, 70, 70, -6}, {-4, 48, 92, -8}, {-2, 27, 110, -7}, {-1, 10, 124, -5}}},
    {{{0, 128, 0, 0}, {-6, 124, 11, -1}, {-8, 111, 28, -3}, {-8, 92, 49, -5},
      {-7, 71, 71, -7}, {-5, 49, 92, -8}, {-3, 28, 111, -8}, {-1, 11, 124, -6}}},
    {{{0, 128, 0, 0}, {-6, 123, 12, -1}, {-9, 111, 29, -3}, {-9, 93, 50, -6},
      {-8, 72, 72, -8}, {-6, 50, 93, -9}, {-3, 29, 111, -9}, {-1, 12, 123, -6}}},
    {{{0, 128, 0, 0}, {-7, 124, 12, -1}, {-10, 111, 30, -3}, {-10, 93, 51, -6},
      {-9, 73, 73, -9}, {-6, 51, 93, -10}, {-3, 30, 111, -10}, {-1, 12, 124, -7}}},
    {{{0, 128, 0, 0}, {-7, 123, 13, -1}, {-11, 112, 31, -4}, {-11, 94, 52, -7},
      {-10, 74, 74, -10}, {-7, 52, 94, -11}, {-4, 31, 112, -11}, {-1, 13, 123, -7}}},
    {{{0, 128, 0, 0}, {-8, 124, 13, -1}, {-12, 112, 32, -4}, {-12, 94, 53, -7},
      {-10, 74, 74, -10}, {-7, 53, 94, -12}, {-4, 32, 112, -12}, {-1, 13, 124, -8}}},
    {{{0, 128, 0, 0}, {-9, 124, 14, -1}, {-13, 112, 33, -4}, {-13, 95, 54, -8},
      {-11, 75, 75, -11}, {-8, 54, 95, -13}, {-4, 33, 112, -13}, {-1, 14, 124, -9}}},
    {{{0, 128, 0, 0}, {-9, 123, 15, -1}, {-14, 113, 34, -5}, {-14, 95, 55, -8},
      {-12, 76, 76, -12}, {-8, 55, 95, -14}, {-5, 34, 112, -13}, {-1, 15, 123, -9}}},
    {{{0, 128, 0, 0}, {-10, 124, 15, -1}, {-14, 113, 34, -5}, {-15, 96, 56, -9},
      {-13, 77, 77, -13}, {-9, 56, 96, -15}, {-5, 34, 113, -14}, {-1, 15, 124, -10}}},
    {{{0, 128, 0, 0}, {-10, 123, 16, -1}, {-15, 113, 35, -5}, {-16, 98, 56, -10},
      {-14, 78, 78, -14}, {-10, 56, 98, -16}, {-5, 35, 113, -15}, {-1, 16, 123, -10}}},
    {{{0, 128, 0, 0}, {-11, 124, 17, -2}, {-16, 113, 36, -5}, {-17, 98, 57, -10},
      {-14, 78, 78, -14}, {-10, 57, 98, -17}, {-5, 36, 113, -16}, {-2, 17, 124, -11}}},
    {{{0, 128, 0, 0}, {-12, 125, 17, -2}, {-17, 114, 37, -6}, {-18, 99, 58, -11},
      {-15, 79, 79, -15}, {-11, 58, 99, -18}, {-6, 37, 114, -17}, {-2, 17, 125, -12}}},
    {{{0, 128, 0, 0}, {-12, 124, 18, -2}, {-18, 114, 38, -6}, {-19, 99, 59, -11},
      {-16, 80, 80, -16}, {-11, 59, 99, -19}, {-6, 38, 114, -18}, {-2, 18, 124, -12}}},
    {{{0, 128, 0, 0}, {-4, 118, 16, -2}, {-7, 106, 34, -5}, {-8, 90, 53, -7},
      {-8, 72, 72, -8}, {-7, 53, 90, -8}, {-5, 34, 106, -7}, {-2, 16, 118, -4}}},
}};

void CopyBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride) noexcept;

// Bilinear at fx, fy eighths (0-7, not both 0): one pass when either is 0, else rows (9 of them)
// then columns, each pass rounded.
void BilinearBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                   int fx, int fy) noexcept;

// Four-tap in one direction: step 1 filters along rows, step = srcStride along columns.
void FourTapBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                  std::ptrdiff_t step, const FourTaps& taps) noexcept;
// Four-tap in both directions: 11 rows (one above the block, two below) along the rows into
// 8 bits, then the columns.
void FourTapBlock2D(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                    const FourTaps& horizontal, const FourTaps& vertical) noexcept;

// How busy an 8x8 block is: the variance of every second pixel of every second row, x 16 / 256.
int BlockVariance(const std::uint8_t* src, std::ptrdiff_t stride) noexcept;

} // namespace vp6
