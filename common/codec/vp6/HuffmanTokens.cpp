// Huffman-coded DCT tokens.
#include "codec/vp6/HuffmanTokens.h"

#include <algorithm>

namespace vp6 {

namespace {

// The token tree's branches (its probabilities 0-10) as Huffman symbols: 0 zero, 1 one, 2-4 the
// levels 2-4, 5-10 the categories, 11 end of block; 12 and on are branches 1-10.
constexpr std::array<std::uint8_t, 22> kTokenMap{
    13, 14, 11, 0, 1, 15, 16, 18, 2, 17, 3, 4, 19, 20, 5, 6, 21, 22, 7, 8, 9, 10,
};
// The run tree's (probabilities 0-7): symbol s a run of s + 1, 8 a long run; 9 and on branches.
constexpr std::array<std::uint8_t, 16> kRunMap{10, 13, 11, 12, 0, 1, 2, 3, 14, 8, 15, 16, 4, 5, 6, 7};

constexpr int kZeroToken = 0;
constexpr int kEndOfBlock = 11;
// The smallest level of each token 0-10, and the extra bits after tokens 5-10.
constexpr std::array<int, 11> kTokenBase{0, 1, 2, 3, 4, 5, 7, 11, 19, 35, 67};
constexpr std::array<int, 11> kTokenExtraBits{0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 11};

} // namespace

void HuffmanCode::Build(const std::uint8_t* probs, std::span<const std::uint8_t> map, int symbols) noexcept
{
    const auto n = static_cast<std::size_t>(symbols);
    // Counts from the root down: each branch's count split by its probability, at least 1 a side.
    std::array<int, kMaxSymbols> branchCount{};
    branchCount[0] = 256;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const int zero = branchCount[i] * probs[i] >> 8;
        const int one = branchCount[i] * (255 - probs[i]) >> 8;
        for (std::size_t side = 0; side < 2; ++side) {
            const int count = std::max(side == 0 ? zero : one, 1);
            const std::size_t to = map[2 * i + side];
            if (to < n)
                nodes_[to] = {count, static_cast<int>(to), 0};
            else
                branchCount[to - n] = count;
        }
    }

    // Leaves by count, the higher symbol first among equal counts; then the two smallest are
    // joined again and again, each join placed before the nodes of its count.
    std::sort(nodes_.begin(), nodes_.begin() + static_cast<std::ptrdiff_t>(n), [](const Node& a, const Node& b) {
        return a.Count != b.Count ? a.Count < b.Count : a.Symbol > b.Symbol;
    });
    std::size_t end = n;
    for (std::size_t i = 0; i + 2 < 2 * n; i += 2) {
        const int count = nodes_[i].Count + nodes_[i + 1].Count;
        std::size_t j = end;
        for (; j > i + 2 && count <= nodes_[j - 1].Count; --j)
            nodes_[j] = nodes_[j - 1];
        nodes_[j] = {count, -1, static_cast<int>(i)};
        ++end;
    }
    root_ = static_cast<int>(2 * n - 2);
    FillLookup(root_, 0, 0);
}

void HuffmanCode::FillLookup(int node, std::uint32_t prefix, int depth) noexcept
{
    const Node& at = nodes_[static_cast<std::size_t>(node)];
    if (at.Symbol >= 0 || depth == kLookupBits) {
        const Entry e = at.Symbol >= 0 ? Entry{static_cast<std::int16_t>(at.Symbol), static_cast<std::uint8_t>(depth)}
                                       : Entry{static_cast<std::int16_t>(node), 0};
        const std::uint32_t first = prefix << (kLookupBits - depth);
        const std::uint32_t count = 1u << (kLookupBits - depth);
        std::fill_n(lookup_.begin() + first, count, e);
        return;
    }
    FillLookup(at.Zero, prefix << 1, depth + 1);
    FillLookup(at.Zero + 1, prefix << 1 | 1, depth + 1);
}

int HuffmanCode::Read(BitReader& bits) const noexcept
{
    const Entry e = lookup_[bits.Peek(kLookupBits)];
    if (e.Length != 0) {
        bits.Skip(e.Length);
        return e.Value;
    }
    bits.Skip(kLookupBits);
    const Node* node = &nodes_[static_cast<std::size_t>(e.Value)];
    while (node->Symbol < 0)
        node = &nodes_[static_cast<std::size_t>(node->Zero + bits.ReadBit())];
    return node->Symbol;
}

void HuffmanTokenReader::StartFrame(const CoefficientModel& model, std::span<const std::uint8_t> data) noexcept
{
    bits_.Start(data);
    for (std::size_t plane = 0; plane < 2; ++plane) {
        dc_[plane].Build(model.Dc[plane].data(), kTokenMap, 12);
        run_[plane].Build(model.Run[plane].data(), kRunMap, 9);
        for (std::size_t kind = 0; kind < 3; ++kind)
            for (std::size_t band = 0; band < 4; ++band)
                ac_[plane][kind][band].Build(model.Ac[plane][kind][band].data(), kTokenMap, 12);
    }
    for (auto& runs : zeroBlocks_)
        runs = {};
}

// How many of the following blocks also have a zero DC (or no AC): 0-73.
int HuffmanTokenReader::ReadZeroBlockRun() noexcept
{
    const int v = bits_.ReadBits(2);
    if (v == 2)
        return 2 + bits_.ReadBits(2);
    if (v == 3)
        return bits_.ReadBit() ? 10 + bits_.ReadBits(6) : 6 + bits_.ReadBits(2);
    return v;
}

bool HuffmanTokenReader::ReadBlock(const CoefficientModel& model, int plane, int acStep, Coefficients& block,
                                   int& end) noexcept
{
    const auto p = static_cast<std::size_t>(plane);
    const HuffmanCode* code = &dc_[p];
    int kind = 0;
    int index = 0;
    for (;;) {
        int run = 1;
        if (index < 2 && zeroBlocks_[static_cast<std::size_t>(index)][p] > 0) {
            --zeroBlocks_[static_cast<std::size_t>(index)][p];
            if (index == 1)
                break; // no AC
        } else {
            if (bits_.Exhausted())
                return false;
            const int token = code->Read(bits_);
            if (token == kZeroToken) {
                kind = 0;
                if (index > 0) {
                    run += run_[index >= 6 ? 1 : 0].Read(bits_);
                    if (run >= 9)
                        run += bits_.ReadBits(6);
                } else {
                    zeroBlocks_[0][p] = ReadZeroBlockRun();
                }
            } else if (token == kEndOfBlock) {
                if (index == 1)
                    zeroBlocks_[1][p] = ReadZeroBlockRun();
                break;
            } else {
                const auto t = static_cast<std::size_t>(token);
                int level = kTokenBase[t] + bits_.ReadBits(kTokenExtraBits[t]);
                kind = level > 1 ? 2 : 1;
                if (bits_.ReadBit())
                    level = -level;
                if (index > 0)
                    level *= acStep;
                block[kZigzag[model.Scan[static_cast<std::size_t>(index)]]] = static_cast<std::int16_t>(level);
            }
        }
        index += run;
        if (index >= 64)
            break;
        code = &ac_[p][static_cast<std::size_t>(kind)][std::min<std::size_t>(kAcBands[static_cast<std::size_t>(index)], 3)];
    }
    end = index;
    return true;
}

} // namespace vp6
