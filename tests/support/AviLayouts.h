// The AVI layouts that the movie builder reads, each with the frames (and key marks) that the
// movie must hold. Shared by the conversion tests and the Windows end-to-end test.
#pragma once

#include "support/AviFixture.h"
#include "support/EaMovie.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <span>
#include <vector>

namespace eatest {

// Six frames of these sizes; key frames 0 and 3.
extern const std::vector<std::size_t> kEvenSizes;
extern const std::vector<std::size_t> kOddSizes;
extern const std::vector<bool> kKeys;

struct Movi {
    AviRecipe Recipe;
    std::vector<Frame> Frames; // what the movie must hold, key marks included
};

// Frames of the sizes, each followed by a PCM chunk when the recipe has a PCM stream.
Movi Interleaved(AviRecipe recipe, const std::vector<std::size_t>& sizes, const std::vector<bool>& keys);

struct LayoutCase {
    const char* Name;
    std::function<Movi()> Make;
};

std::span<const LayoutCase> AviLayouts();

// Names a case in test output.
void PrintTo(const LayoutCase& layout, std::ostream* os);

} // namespace eatest
