// The search that turns 16-bit PCM into EA-XA frames: for one channel, frame by frame, the
// predictor pair, shift and 4-bit codes whose decoded output lies closest to the input. Every
// candidate runs through the decoder's own predictor step, so the chosen frames decode to
// exactly the reconstruction the search scored.
#pragma once

#include "codec/eaxa/XaBeam.h"
#include "codec/eaxa/XaCandidateScan.h"
#include "codec/eaxa/XaPredictor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eaxa {

enum class Quality : std::uint8_t {
    // Every predictor pair and shift, each code rounded to the nearest the decoder can give.
    Fast,
    // Also several frame-end states carried from frame to frame, from each of them beams over the
    // codes inside the frame, and plain 0xEE frames where the ADPCM error is large.
    Best,
};

// One coded frame of one channel: 15 bytes (ADPCM) or 61 (0xEE and plain samples).
struct CodedFrame {
    std::array<std::uint8_t, kPcmFrameBytes> Bytes{};
    std::uint8_t Size = 0;

    std::span<const std::uint8_t> View() const noexcept { return {Bytes.data(), Size}; }
};

// Decodes one frame as the decoder does, from and into the history; returns its 28 samples.
std::array<std::int16_t, kFrameSamples> DecodeFrame(const CodedFrame& frame, XAHistorySlot& history) noexcept;

// Encodes the frames of one channel of one chunk. The search keeps its working space between
// calls, so a run allocates only while its chunks grow.
class XaFrameSearch {
public:
    // The kernel decides how the 64 pair and shift choices of a frame are coded: side by side in
    // vector arithmetic, or one at a time, each stopping once it cannot win. Every kernel gives
    // the same frames. A kernel the processor does not run is taken as one at a time.
    explicit XaFrameSearch(Quality quality, ScanKernel kernel = ScanKernel::Auto);
    ~XaFrameSearch();
    XaFrameSearch(XaFrameSearch&&) noexcept;
    XaFrameSearch& operator=(XaFrameSearch&&) noexcept;

    // Codes samples.size() samples (the last frame padded) starting from the history, appends the
    // frames to out and leaves the history where the decoder leaves it after the last frame.
    // The padded samples of a last partial frame are not scored.
    void EncodeChannel(std::span<const std::int16_t> samples, XAHistorySlot& history, std::vector<std::uint8_t>& out);

private:
    // A frame-end state of the trellis: the decoder's history after the frame, the cost of the
    // cheapest path to it, the state of the frame before on that path and the frame's bytes.
    struct State {
        XAHistorySlot After;
        std::int64_t Cost = 0;
        int Parent = -1;
        CodedFrame Frame;
        int BeamLane = -1; // a beam's path whose codes are still to be traced into Frame
        int BeamPath = 0;
    };
    struct Candidate;

    void SearchFrame(std::span<const std::int16_t, kFrameSamples> x, int valid, std::size_t frame);
    void Offer(const Candidate& c, std::size_t frame);
    // Runs a beam from each state (cheapest first) with each choice and offers the paths.
    void OfferBeams(std::span<const std::int16_t, kFrameSamples> x, int valid, const State* before, std::span<const int> order,
                    std::span<const int> choices, std::size_t frame);
    // Traces the codes of the frame's kept states that came from the beams.
    void TraceKeptBeams(std::size_t frame);

    Quality quality_;
    int statesKept_;
    // Trellis over the frames of a chunk: per frame, the frame-end states kept and how each
    // was reached.
    std::vector<State> states_;
    std::vector<int> stateCount_;
    std::vector<int> path_;
    State start_;
    ScanKernel kernel_;
    // Working space of the side-by-side scan; empty where it is not used.
    std::unique_ptr<CandidateScan> scan_;
    // The beams' paths of the frame being searched (best only).
    std::unique_ptr<BeamLanesResult> beams_;
    // The dearest of a full list of a frame's states, and what a new state must cost less than
    // to enter the list (its cost once the list is full).
    int dearest_ = 0;
    std::int64_t entryBound_ = 0;
    // The costs and histories (two 16-bit halves) of the frame's states, at hand in a row.
    std::array<std::int64_t, 8> listCost_{};
    std::array<std::uint32_t, 8> listHistory_{};
    // The shift of the last frame's cheapest choice: where the scan starts for the next frame.
    int lastShift_ = 8;
};

} // namespace eaxa
