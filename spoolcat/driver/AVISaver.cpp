// Out-of-line members of the per-stream state, so that the Layer III decoder's type stays private
// to the code that uses it.
#include "driver/AVISaver.h"

#include <algorithm>
#include <bit>

#include "codec/layer3/EaStreamDecoder.h"

namespace spoolcat {

static_assert(std::endian::native == std::endian::little,
              "PCM samples are written to files in host order, which must be little-endian");

TAVISaver::TAVISaver() = default;
TAVISaver::~TAVISaver() = default;

std::span<const std::uint8_t> PcmBytes(const TAVISaver& state)
{
    const std::size_t held = state.PcmBuffer.size() * sizeof(std::int16_t);
    const std::size_t size = std::min(held, static_cast<std::size_t>(std::max(state.PcmSize, 0)));
    return {reinterpret_cast<const std::uint8_t*>(state.PcmBuffer.data()), size};
}

} // namespace spoolcat
