// Frame search of the EA-XA encoder.
//
// Fast: for each frame, all 4 predictor pairs x 16 shifts; each code is the one of the two
// codes around the wanted value whose decoded sample lies nearer. The choices are coded side by
// side in vector registers where the processor has them, or one at a time, each stopping as soon
// as its error passes the best one found so far. Best: the frame-end states of several paths
// carried from frame to frame (a trellis whose states are the decoder's histories), decided at
// the end of the chunk; for each frame, the cheapest state tries every pair and shift as fast
// does, and from every state a beam over the codes runs with each of the four best of them. The
// beams run side by side (XaBeam.h), which makes a beam cheap enough to run from every state:
// the gain over fast grows by about half as much again as from the cheapest state alone.
#include "codec/eaxa/XaFrameSearch.h"

#include "codec/eaxa/EaxaDecoder.h"
#include "codec/eaxa/XaBeam.h"
#include "codec/eaxa/XaCodes.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace eaxa {

namespace {

constexpr int kPairs = 4;
constexpr int kShifts = 16;
constexpr std::int64_t kNoBound = std::numeric_limits<std::int64_t>::max();

// Best: frame-end states kept per frame, and the pair/shift choices of the cheapest state that
// the beams of every state code.
constexpr int kBestStates = 8;
constexpr int kBeamedChoices = 4;
static_assert(kBestStates * kBeamedChoices <= kMaxBeamLanes, "every state's beams fit one call");
static_assert(kBeamedChoices * kBeamPaths <= 32, "a state's paths fit one mask");

// A plain frame costs four times the bytes; it is chosen where the best ADPCM frame leaves an
// error louder than an RMS of 2048 (-24 dBFS), which only near full-scale noise-like sound does.
constexpr std::int64_t kRawFrameCost = std::int64_t{kFrameSamples} * 2048 * 2048;

std::uint8_t Header(int pair, int shift) { return static_cast<std::uint8_t>(pair << 4 | shift); }

struct Trial {
    std::int64_t Error = 0;
    std::int32_t H1 = 0;
    std::int32_t H2 = 0;
    PackedCodes Codes{};
};

// The best few greedy frames of a search, cheapest first, with room for the next trial.
struct TopList {
    std::array<Trial, kBeamedChoices + 1> Trials{};
    std::array<int, kBeamedChoices + 1> Choice{};
    int Count = 0;

    // The error a trial must stay below to enter a list of keep entries.
    std::int64_t Bound(int keep) const { return Count < keep ? kNoBound : Trials[static_cast<std::size_t>(keep - 1)].Error; }
    Trial& Scratch() { return Trials[static_cast<std::size_t>(Count)]; }
    // Moves the scratch trial to its place; the last entry falls off a full list.
    void Insert(int choice, int keep)
    {
        int pos = Count;
        const Trial trial = Trials[static_cast<std::size_t>(pos)];
        while (pos > 0 && Trials[static_cast<std::size_t>(pos - 1)].Error > trial.Error) {
            Trials[static_cast<std::size_t>(pos)] = Trials[static_cast<std::size_t>(pos - 1)];
            Choice[static_cast<std::size_t>(pos)] = Choice[static_cast<std::size_t>(pos - 1)];
            --pos;
        }
        Trials[static_cast<std::size_t>(pos)] = trial;
        Choice[static_cast<std::size_t>(pos)] = choice;
        Count = std::min(Count + 1, keep);
    }
};

// Codes one frame with a fixed pair and shift, each code the nearest; stops (with an error of at
// least bound) once the error reaches bound, since such a frame can no longer win.
void GreedyFrame(std::span<const std::int16_t, kFrameSamples> x, int valid, int pair, int shift,
                 std::int32_t h1, std::int32_t h2, std::int64_t bound, Trial& out)
{
    const XACoefficients k = XACoefTable[static_cast<std::size_t>(pair)];
    std::int64_t error = 0;
    for (int i = 0; i < kFrameSamples; ++i) {
        const std::int32_t want = x[static_cast<std::size_t>(i)];
        std::int32_t code = CodeBelow(want, h1, h2, k, shift);
        std::int32_t a1 = h1;
        std::int32_t a2 = h2;
        std::int32_t e = DecodeNibble(static_cast<std::uint32_t>(code & 0x0F), shift, k, a1, a2) - want;
        if (e < 0 && code < 7) {
            std::int32_t b1 = h1;
            std::int32_t b2 = h2;
            const std::int32_t up = DecodeNibble(static_cast<std::uint32_t>((code + 1) & 0x0F), shift, k, b1, b2) - want;
            if (up < -e) {
                code += 1;
                e = up;
                a1 = b1;
                a2 = b2;
            }
        }
        h1 = a1;
        h2 = a2;
        if (i < valid) {
            error += std::int64_t{e} * e;
            if (error >= bound) {
                out.Error = error;
                return;
            }
        }
        PutCode(out.Codes, i, code);
    }
    out.Error = error;
    out.H1 = h1;
    out.H2 = h2;
}

// The open-loop view of one pair: the residual of predicting the input from itself. Its peak
// gives the shift whose code range just covers it, its energy how well the pair predicts.
struct PairGuess {
    int Shift;
    std::int64_t Energy;
};

PairGuess GuessPair(std::span<const std::int16_t, kFrameSamples> x, std::int32_t h1, std::int32_t h2, XACoefficients k)
{
    std::int32_t peak = 0;
    std::int64_t energy = 0;
    for (std::int32_t v : x) {
        const std::int32_t residual = v * 256 - (h1 * k.K1 + h2 * k.K2);
        peak = std::max(peak, residual < 0 ? -residual : residual);
        energy += (std::int64_t{residual} * residual) >> 16;
        h2 = h1;
        h1 = v;
    }
    // Codes reach 7 steps of 2^(20 - shift): take the largest shift that still reaches the peak.
    int shift = kShifts - 1;
    while (shift > 0 && (std::int64_t{7} << (20 - shift)) < peak)
        --shift;
    return {shift, energy};
}

// Every pair and shift in the order the search tries them: each pair at its likely shift, the
// best-predicting pair first, then the other shifts outward from the likely ones. An early good
// choice makes the bound tight, so that most others stop after a few samples.
std::array<int, kPairs * kShifts> SearchOrder(std::span<const std::int16_t, kFrameSamples> x, std::int32_t h1, std::int32_t h2)
{
    std::array<PairGuess, kPairs> guess{};
    std::array<int, kPairs> pairs{0, 1, 2, 3};
    for (int p = 0; p < kPairs; ++p)
        guess[static_cast<std::size_t>(p)] = GuessPair(x, h1, h2, XACoefTable[static_cast<std::size_t>(p)]);
    std::sort(pairs.begin(), pairs.end(), [&](int a, int b) {
        return guess[static_cast<std::size_t>(a)].Energy < guess[static_cast<std::size_t>(b)].Energy;
    });
    std::array<int, kPairs * kShifts> order{};
    std::size_t n = 0;
    for (int d = 0; d < kShifts; ++d) {
        for (int p : pairs) {
            const int likely = guess[static_cast<std::size_t>(p)].Shift;
            if (likely + d < kShifts)
                order[n++] = p << 4 | (likely + d);
            if (d > 0 && likely - d >= 0)
                order[n++] = p << 4 | (likely - d);
        }
    }
    return order;
}

// The pair/shift choice of a scan slot.
int ChoiceOfSlot(int slot) { return ScanPair(slot) << 4 | ScanShift(slot); }

// The best `keep` choices from a scan of all 64, ranked as the one-at-a-time search ranks them:
// by error, and among equal errors by the order in which it tries them. False where an error
// that decides the ranking may have been clipped by the scan; the caller then codes the choices
// one at a time.
bool ChooseFromScan(const CandidateScan& scan, std::span<const std::int16_t, kFrameSamples> x, std::int32_t h1,
                    std::int32_t h2, int keep, TopList& top)
{
    std::array<int, kScanChoices> contenders{};
    int count = 0;
    if (keep == 1) {
        if (scan.Least >= kScanExactBelow)
            return false;
        if (std::popcount(scan.WithLeast) == 1) {
            // One choice with the least error: the common case of the fast search.
            contenders[0] = std::countr_zero(scan.WithLeast);
        } else {
            // Several (all of them in silence): the first of them in the search order.
            for (const int choice : SearchOrder(x, h1, h2)) {
                const int slot = ScanSlot(choice >> 4, choice & 0x0F);
                if ((scan.WithLeast >> slot & 1u) != 0) {
                    contenders[0] = slot;
                    break;
                }
            }
        }
        count = 1;
    } else {
        // The keep-th smallest error: every choice at or below it is a contender.
        std::array<std::int32_t, kBeamedChoices> smallest{};
        smallest.fill(std::numeric_limits<std::int32_t>::max());
        for (const std::int32_t e : scan.Error) {
            // Each error passes down the list, the smaller of the two staying at each place.
            std::int32_t passing = e;
            for (std::int32_t& kept : smallest) {
                const std::int32_t low = std::min(kept, passing);
                passing = std::max(kept, passing);
                kept = low;
            }
        }
        const std::int32_t limit = smallest[static_cast<std::size_t>(keep - 1)];
        if (limit >= kScanExactBelow)
            return false;
        for (int c = 0; c < kScanChoices; ++c) {
            contenders[static_cast<std::size_t>(count)] = c;
            count += scan.Error[static_cast<std::size_t>(c)] <= limit ? 1 : 0;
        }
    }
    const auto first = contenders.begin();
    const auto last = contenders.begin() + count;
    const auto byError = [&](int a, int b) {
        return scan.Error[static_cast<std::size_t>(a)] < scan.Error[static_cast<std::size_t>(b)];
    };
    std::sort(first, last, byError);
    // Equal errors are ranked by the search order, which is worth working out only then.
    if (std::adjacent_find(first, last, [&](int a, int b) { return !byError(a, b); }) != last) {
        std::array<int, kScanChoices> rank{};
        const auto order = SearchOrder(x, h1, h2);
        for (int n = 0; n < kScanChoices; ++n)
            rank[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])] = n;
        std::sort(first, last, [&](int a, int b) {
            const std::int32_t ea = scan.Error[static_cast<std::size_t>(a)];
            const std::int32_t eb = scan.Error[static_cast<std::size_t>(b)];
            return ea != eb ? ea < eb
                            : rank[static_cast<std::size_t>(ChoiceOfSlot(a))] < rank[static_cast<std::size_t>(ChoiceOfSlot(b))];
        });
    }

    top.Count = std::min(keep, count);
    for (int t = 0; t < top.Count; ++t) {
        const int c = contenders[static_cast<std::size_t>(t)];
        const auto lane = static_cast<std::size_t>(c);
        Trial& trial = top.Trials[static_cast<std::size_t>(t)];
        trial.Error = scan.Error[lane];
        trial.H1 = scan.H1[lane];
        trial.H2 = scan.H2[lane];
        for (std::size_t j = 0; j < trial.Codes.size(); ++j)
            trial.Codes[j] = PackedPairOfCodes(scan.Codes[2 * j][lane], scan.Codes[2 * j + 1][lane]);
        top.Choice[static_cast<std::size_t>(t)] = ChoiceOfSlot(c);
    }
    return true;
}

void StoreBE16(std::uint8_t* p, std::int32_t v)
{
    p[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

std::array<std::int16_t, kFrameSamples> DecodeFrame(const CodedFrame& frame, XAHistorySlot& history) noexcept
{
    return DecodeOneFrame(frame.Bytes.data(), history);
}

struct XaFrameSearch::Candidate {
    std::int64_t Cost;
    int Parent;
    std::int32_t H1;
    std::int32_t H2;
    std::uint8_t Header;      // ADPCM header byte, or kPcmEscape
    const PackedCodes* Codes; // ADPCM codes, or null for a beam's path
    const std::int16_t* Raw;  // the 28 samples of a plain frame
    int Lane = -1;            // a beam's path: its lane and slot in beams_
    int Path = 0;
};

XaFrameSearch::XaFrameSearch(Quality quality, ScanKernel kernel)
    : quality_(quality), statesKept_(quality == Quality::Best ? kBestStates : 1),
      kernel_(ScanKernelRuns(kernel) ? ResolveScanKernel(kernel) : ScanKernel::OneAtATime)
{
    static_assert(kBestStates <= std::tuple_size_v<decltype(listCost_)>);
    if (kernel_ != ScanKernel::OneAtATime)
        scan_ = std::make_unique<CandidateScan>();
    if (quality == Quality::Best)
        beams_ = std::make_unique<BeamLanesResult>();
}

XaFrameSearch::~XaFrameSearch() = default;
XaFrameSearch::XaFrameSearch(XaFrameSearch&&) noexcept = default;
XaFrameSearch& XaFrameSearch::operator=(XaFrameSearch&&) noexcept = default;

void XaFrameSearch::Offer(const Candidate& c, std::size_t frame)
{
    if (c.Cost >= entryBound_)
        return;
    int& count = stateCount_[frame];
    // A state of the same history (there is at most one) keeps its place if it costs no more.
    const std::uint32_t history = static_cast<std::uint32_t>(c.H1 & 0xFFFF) | static_cast<std::uint32_t>(c.H2) << 16;
    unsigned twins = 0;
    for (std::size_t j = 0; j < listHistory_.size(); ++j)
        twins |= static_cast<unsigned>(listHistory_[j] == history) << j;
    twins &= (1u << count) - 1;
    int slot = 0;
    if (twins != 0) {
        slot = std::countr_zero(twins);
        if (listCost_[static_cast<std::size_t>(slot)] <= c.Cost)
            return;
    } else {
        slot = count < statesKept_ ? count++ : dearest_;
    }
    listCost_[static_cast<std::size_t>(slot)] = c.Cost;
    listHistory_[static_cast<std::size_t>(slot)] = history;
    State& s = states_[frame * static_cast<std::size_t>(statesKept_) + static_cast<std::size_t>(slot)];
    s.After = {static_cast<std::int16_t>(c.H1), static_cast<std::int16_t>(c.H2)};
    s.Cost = c.Cost;
    s.Parent = c.Parent;
    s.BeamLane = c.Lane;
    s.BeamPath = c.Path;
    CodedFrame& f = s.Frame;
    f.Bytes[0] = c.Header;
    if (c.Header == kPcmEscape) {
        StoreBE16(f.Bytes.data() + 1, c.H1);
        StoreBE16(f.Bytes.data() + 3, c.H2);
        for (int i = 0; i < kFrameSamples; ++i)
            StoreBE16(f.Bytes.data() + 5 + 2 * i, c.Raw[i]);
        f.Size = static_cast<std::uint8_t>(kPcmFrameBytes);
    } else {
        // A beam's codes are traced once the frame's states are settled.
        if (c.Codes != nullptr)
            std::copy(c.Codes->begin(), c.Codes->end(), f.Bytes.begin() + 1);
        f.Size = static_cast<std::uint8_t>(kAdpcmFrameBytes);
    }
    if (count == statesKept_) {
        int dearest = 0;
        for (int j = 1; j < count; ++j)
            dearest = listCost_[static_cast<std::size_t>(j)] > listCost_[static_cast<std::size_t>(dearest)] ? j : dearest;
        dearest_ = dearest;
        entryBound_ = listCost_[static_cast<std::size_t>(dearest)];
    }
}

void XaFrameSearch::SearchFrame(std::span<const std::int16_t, kFrameSamples> x, int valid, std::size_t frame)
{
    const State* before = frame == 0 ? &start_ : states_.data() + (frame - 1) * static_cast<std::size_t>(statesKept_);
    const int incoming = frame == 0 ? 1 : stateCount_[frame - 1];
    entryBound_ = kNoBound;

    // The incoming states, cheapest first.
    std::array<int, kBestStates> order{};
    for (int j = 0; j < incoming; ++j) {
        int pos = j;
        for (; pos > 0 && before[order[static_cast<std::size_t>(pos - 1)]].Cost > before[j].Cost; --pos)
            order[static_cast<std::size_t>(pos)] = order[static_cast<std::size_t>(pos - 1)];
        order[static_cast<std::size_t>(pos)] = j;
    }

    // The cheapest state tries every pair and shift, each code the nearest.
    const int cheapest = order[0];
    const std::int32_t h1 = before[cheapest].After.History1;
    const std::int32_t h2 = before[cheapest].After.History2;
    const int keep = quality_ == Quality::Best ? kBeamedChoices : 1;
    TopList top;
    bool scanned = false;
    if (scan_) {
        // Only the winner is wanted in the fast search: the scan may then give up on shifts far
        // from the last frame's.
        ScanCandidates(kernel_, x, valid, h1, h2, keep == 1 ? lastShift_ : -1, *scan_);
        scanned = ChooseFromScan(*scan_, x, h1, h2, keep, top);
    }
    if (!scanned) {
        for (const int choice : SearchOrder(x, h1, h2)) {
            const std::int64_t bound = top.Bound(keep);
            Trial& trial = top.Scratch();
            GreedyFrame(x, valid, choice >> 4, choice & 0x0F, h1, h2, bound, trial);
            if (trial.Error < bound)
                top.Insert(choice, keep);
        }
    }
    lastShift_ = top.Choice[0] & 0x0F;
    const std::int64_t base = before[cheapest].Cost;
    for (int t = 0; t < top.Count; ++t) {
        const Trial& trial = top.Trials[static_cast<std::size_t>(t)];
        Offer({base + trial.Error, cheapest, trial.H1, trial.H2, static_cast<std::uint8_t>(top.Choice[static_cast<std::size_t>(t)]),
               &trial.Codes, nullptr},
              frame);
    }
    if (quality_ == Quality::Fast)
        return;

    // From every state, beams over the cheapest state's best choices; and a plain frame.
    const std::span<const int> orderSpan = std::span(order).first(static_cast<std::size_t>(incoming));
    OfferBeams(x, valid, before, orderSpan, std::span(top.Choice).first(static_cast<std::size_t>(top.Count)), frame);
    for (const int from : orderSpan)
        Offer({before[from].Cost + kRawFrameCost, from, x[kFrameSamples - 1], x[kFrameSamples - 2], kPcmEscape, nullptr, x.data()},
              frame);
    TraceKeptBeams(frame);
}

void XaFrameSearch::OfferBeams(std::span<const std::int16_t, kFrameSamples> x, int valid, const State* before,
                               std::span<const int> order, std::span<const int> choices, std::size_t frame)
{
    // Lane n x choices + t: state order[n] with choice t.
    std::array<BeamLane, kMaxBeamLanes> lanes{};
    std::size_t count = 0;
    for (const int from : order) {
        const XAHistorySlot& h = before[from].After;
        for (const int choice : choices)
            lanes[count++] = {h.History1, h.History2, static_cast<std::uint8_t>(choice >> 4), static_cast<std::uint8_t>(choice & 0x0F)};
    }
    BeamLanes(kernel_, x, valid, std::span(lanes).first(count), *beams_);
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int from = order[n];
        const std::int64_t cost = before[from].Cost;
        // The state's paths that could enter the list as it stands, found without a branch each;
        // Offer looks again, as the list fills.
        unsigned open = 0;
        for (std::size_t t = 0; t < choices.size(); ++t) {
            for (std::size_t p = 0; p < kBeamPaths; ++p) {
                const std::int32_t error = beams_->Error[p][n * choices.size() + t];
                open |= static_cast<unsigned>(error < kNoBeamPath && cost + error < entryBound_) << (t * kBeamPaths + p);
            }
        }
        for (; open != 0; open &= open - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(open));
            const std::size_t l = n * choices.size() + bit / kBeamPaths;
            const std::size_t slot = bit % kBeamPaths;
            const int choice = choices[bit / kBeamPaths];
            Offer({cost + beams_->Error[slot][l], from, beams_->H1[slot][l], beams_->H2[slot][l], Header(choice >> 4, choice & 0x0F),
                   nullptr, nullptr, static_cast<int>(l), static_cast<int>(slot)},
                  frame);
        }
    }
}

void XaFrameSearch::TraceKeptBeams(std::size_t frame)
{
    State* kept = states_.data() + frame * static_cast<std::size_t>(statesKept_);
    std::array<BeamPath, kBestStates> traced{};
    std::array<int, kBestStates> owner{};
    std::size_t tracing = 0;
    for (int j = 0; j < stateCount_[frame]; ++j) {
        if (kept[j].BeamLane >= 0) {
            owner[tracing] = j;
            traced[tracing++] = {kept[j].BeamLane, kept[j].BeamPath};
        }
    }
    std::array<PackedCodes, kBestStates> codes;
    TraceBeamCodes(*beams_, std::span(traced).first(tracing), codes);
    for (std::size_t n = 0; n < tracing; ++n) {
        State& s = kept[owner[n]];
        std::copy(codes[n].begin(), codes[n].end(), s.Frame.Bytes.begin() + 1);
        s.BeamLane = -1;
    }
}

void XaFrameSearch::EncodeChannel(std::span<const std::int16_t> samples, XAHistorySlot& history,
                                  std::vector<std::uint8_t>& out)
{
    const std::size_t frames = (samples.size() + kFrameSamples - 1) / kFrameSamples;
    if (frames == 0)
        return;
    const auto kept = static_cast<std::size_t>(statesKept_);
    if (states_.size() < frames * kept) {
        states_.resize(frames * kept);
        stateCount_.resize(frames);
    }
    std::fill(stateCount_.begin(), stateCount_.begin() + static_cast<std::ptrdiff_t>(frames), 0);
    start_ = State{history, 0, -1, {}};

    std::array<std::int16_t, kFrameSamples> x{};
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t first = f * kFrameSamples;
        const int valid = static_cast<int>(std::min<std::size_t>(kFrameSamples, samples.size() - first));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), valid, x.begin());
        // A last partial frame repeats its last sample, so the history it leaves stays near the signal.
        std::fill(x.begin() + valid, x.end(), x[static_cast<std::size_t>(valid - 1)]);
        SearchFrame(x, valid, f);
    }

    // The cheapest path through the kept states, traced back from the last frame.
    const State* last = states_.data() + (frames - 1) * kept;
    int index = 0;
    for (int j = 1; j < stateCount_[frames - 1]; ++j)
        if (last[j].Cost < last[index].Cost)
            index = j;
    history = last[index].After;
    path_.resize(frames); // grows only
    for (std::size_t f = frames; f-- > 0;) {
        path_[f] = index;
        index = states_[f * kept + static_cast<std::size_t>(index)].Parent;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const CodedFrame& c = states_[f * kept + static_cast<std::size_t>(path_[f])].Frame;
        out.insert(out.end(), c.Bytes.begin(), c.Bytes.begin() + c.Size);
    }
}

} // namespace eaxa
