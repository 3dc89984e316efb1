// The frame decoder: header, models, then each macroblock's mode, vectors, tokens, DC
// prediction, prediction and transform, in coded order; then the reference pictures move on.
#include "codec/vp6/Decoder.h"

#include "codec/vp6/Dequantize.h"
#include "codec/vp6/LoopFilter.h"

namespace vp6 {

const Picture& Decoder::Current() const noexcept
{
    static const Picture none;
    // Before any picture is finished, Previous() is null and the static empty picture is returned.
    const Picture* shown = pictures_.Previous();
    return shown != nullptr ? *shown : none;
}

PlaneView Decoder::View(int plane) const noexcept
{
    return Current().View(plane);
}

Status Decoder::StartKeyFrame()
{
    const int rows = header_.MbRows;
    const int cols = header_.MbCols;
    // Any zero or oversized dimension rejects the key frame before any state changes.
    if (rows == 0 || cols == 0 || 16 * cols > limits_.MaxWidth || 16 * rows > limits_.MaxHeight)
        return Status::BadSize;
    if (cols != mbCols_ || rows != mbRows_) {
        // sizeChanged_ is only set when an earlier size existed, so the first key frame does not
        // count as a change.
        sizeChanged_ = mbCols_ != 0;
        mbCols_ = cols;
        mbRows_ = rows;
        width_ = 16 * cols;
        height_ = 16 * rows;
        pictures_.Resize(width_, height_);
        macroblocks_.assign(static_cast<std::size_t>(rows * cols), MacroblockInfo{});
        dc_.Resize(cols);
        // After a resize, damaged frames return Damaged until one frame decodes whole.
        undamagedSinceResize_ = false;
    }
    return Status::Decoded;
}

Status Decoder::Decode(std::span<const std::uint8_t> frame)
{
    const Status status = StartFrame(frame);
    const bool whole = status == Status::Decoded && DecodeMacroblocks(pictures_.StartPicture());
    // The span is cleared on every path, including failures, so that no pointer into the caller's
    // buffer outlives this call.
    header_.CoefficientData = {}; // it points into the caller's frame
    if (status != Status::Decoded)
        return status;
    // A Damaged result skips Finish, so the reference pictures do not move on. A Concealed frame
    // is finished and shown.
    if (!whole && !undamagedSinceResize_)
        return Status::Damaged;
    undamagedSinceResize_ = undamagedSinceResize_ || whole;
    pictures_.Finish(header_.KeyFrame || header_.RefreshGolden);
    return whole ? Status::Decoded : Status::Concealed;
}

Status Decoder::StartFrame(std::span<const std::uint8_t> frame)
{
    sizeChanged_ = false;
    // When the first byte's top bit is set, the frame cannot be decoded if no version has been
    // read yet or if there is no previous picture.
    if (!frame.empty() && (frame[0] & 0x80) != 0 && (settings_.Version == 0 || pictures_.Previous() == nullptr))
        return Status::NoKeyFrame;
    // Header reading works on a copy. settings_ only takes it after the header and any key-frame
    // size check succeed, so a failed frame leaves the stream settings unchanged.
    StreamSettings settings = settings_;
    Status status = ReadFrameHeader(frame, settings, header_, main_);
    if (status != Status::Decoded)
        return status;
    if (header_.KeyFrame) {
        status = StartKeyFrame();
        if (status != Status::Decoded)
            return status;
    }
    settings_ = settings;

    // Huffman coding needs a partition of its own; without one the tokens are range-coded.
    const bool separate = !header_.CoefficientData.empty();
    // There are three cases. With a separate partition and the Huffman flag, tokens are
    // Huffman-coded. With a separate partition and no flag, they are range-coded from that
    // partition. Without a partition, they are range-coded from main_, and the Huffman flag is
    // ignored.
    huffman_ = header_.Huffman && separate;
    separateTokens_ = separate && !huffman_;
    if (separateTokens_)
        coefficients_.Start(header_.CoefficientData);

    if (header_.KeyFrame) {
        ResetVectorModel(vectorModel_);
        ResetModeModel(modeModel_);
        ResetCoefficientModel(coefficientModel_, settings_.Version);
        // On a key frame every stored macroblock becomes Intra, so the vector candidates of the
        // next inter frame start from no vectors.
        for (MacroblockInfo& mb : macroblocks_)
            mb.Mode = MbMode::Intra;
    } else {
        ReadModeModelUpdates(main_, modeModel_);
        ReadVectorModelUpdates(main_, vectorModel_);
        // previousMode_ is the context for the first mode read in this frame.
        previousMode_ = MbMode::NoVector;
    }
    ReadCoefficientModelUpdates(main_, coefficientModel_, header_.KeyFrame, settings_.Version, !header_.Huffman);
    if (huffman_)
        huffmanTokens_.StartFrame(coefficientModel_, header_.CoefficientData);

    const Dequantizer dq = DequantizerFor(header_.Quantizer);
    dcStep_ = dq.Dc;
    acStep_ = dq.Ac;
    prediction_ = {settings_.Deblock, kDeblockLimits[static_cast<std::size_t>(header_.Quantizer)],
                   settings_.FilterMode, settings_.VarianceThreshold, settings_.MaxVectorLength,
                   settings_.FilterSelection};
    return Status::Decoded;
}

bool Decoder::DecodeMacroblocks(Picture& picture)
{
    dc_.StartFrame();
    bool damaged = false;
    for (int row = 0; row < mbRows_; ++row) {
        dc_.StartRow();
        for (int col = 0; col < mbCols_; ++col) {
            MbMode mode = MbMode::Intra;
            bool failedHere = false;
            // Once any macroblock fails, nothing more is read from the bitstream for this frame.
            if (!damaged) {
                if (!header_.KeyFrame)
                    mode = ReadModeAndVectors(row, col);
                // Both flags become true together, which marks the macroblock where reading
                // stopped.
                damaged = failedHere = !ReadBlocks(col);
            }
            if (damaged) {
                // The rest of the frame: inter frames the previous picture, intra frames the DC
                // predictions alone; the macroblock that ran out keeps what it had read.
                if (!failedHere)
                    for (Coefficients& b : residual_.Blocks)
                        b.fill(0);
                if (!header_.KeyFrame) {
                    mode = MbMode::NoVector;
                    // The stored mode and vector record the zero-vector concealment that was
                    // actually used.
                    macroblocks_[static_cast<std::size_t>(row * mbCols_ + col)] = {mode, {}};
                    vectors_.fill({});
                }
            }
            const Reference reference = ReferenceOf(mode);
            // DC prediction still runs on concealed macroblocks. With zero residual, an intra
            // frame is left with the predicted DCs alone.
            dc_.PredictMacroblock(col, reference, residual_.Blocks, dcStep_);
            ReconstructMacroblock(picture, pictures_.Get(reference), row, col, mode, vectors_, residual_, prediction_);
        }
    }
    return !damaged;
}

MbMode Decoder::ReadModeAndVectors(int row, int col)
{
    const std::span<const MacroblockInfo> mbs = macroblocks_;
    const VectorCandidates near = FindVectorCandidates(mbs, mbCols_, mbRows_, row, col, Reference::Previous);
    const MbMode mode = ReadMbMode(main_, modeModel_, previousMode_, near.Context());
    previousMode_ = mode;
    MacroblockInfo& mb = macroblocks_[static_cast<std::size_t>(row * mbCols_ + col)];
    mb.Mode = mode;

    MotionVector v{};
    switch (mode) {
    case MbMode::NearestVector: v = near.Vectors[0]; break;
    case MbMode::NearVector: v = near.Vectors[1]; break;
    case MbMode::DeltaVector: v = ReadDeltaVector(main_, vectorModel_, near); break;
    case MbMode::GoldenNearest:
        v = FindVectorCandidates(mbs, mbCols_, mbRows_, row, col, Reference::Golden).Vectors[0];
        break;
    case MbMode::GoldenNear:
        v = FindVectorCandidates(mbs, mbCols_, mbRows_, row, col, Reference::Golden).Vectors[1];
        break;
    case MbMode::GoldenDelta:
        v = ReadDeltaVector(main_, vectorModel_,
                            FindVectorCandidates(mbs, mbCols_, mbRows_, row, col, Reference::Golden));
        break;
    case MbMode::FourVectors:
        // ReadFourVectors fills vectors_ itself and returns the macroblock's vector, so the early
        // return skips the fill below.
        mb.Vector = ReadFourVectors(main_, vectorModel_, near, vectors_);
        return mode;
    // Modes with no vector, such as Intra and NoVector, keep the zero vector.
    default: break;
    }
    mb.Vector = v;
    vectors_.fill(v);
    return mode;
}

bool Decoder::ReadBlocks(int col)
{
    const CoefficientModel& model = coefficientModel_;
    for (Coefficients& block : residual_.Blocks)
        block.fill(0);
    // A range decoder that has run dry fails the macroblock before any of its tokens are read.
    if (!huffman_ && TokenDecoder().RanDry())
        return false;
    for (int b = 0; b < 6; ++b) {
        Coefficients& block = residual_.Blocks[static_cast<std::size_t>(b)];
        const int plane = b < 4 ? 0 : 1;
        int end = 0;
        if (huffman_) {
            if (!huffmanTokens_.ReadBlock(model, plane, acStep_, block, end))
                return false;
        } else {
            // The neighbours give the context first, and this block's DC token result is then
            // stored for the blocks after it. The Huffman path keeps no such context.
            end = ReadBlockTokens(TokenDecoder(), model, plane, dc_.TokenContext(col, b), acStep_, block);
            dc_.SetTokenNonZero(col, b, block[0] != 0);
        }
        // end is clamped to 63, so it always indexes within the first 64 selector entries.
        residual_.Selectors[static_cast<std::size_t>(b)] = model.IdctSelector[static_cast<std::size_t>(end < 63 ? end : 63)];
    }
    return true;
}

} // namespace vp6
