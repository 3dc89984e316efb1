// The frame decoder: header, models, then each macroblock's mode, vectors, tokens, DC
// prediction, prediction and transform, in coded order; then the reference pictures move on.
#include "codec/vp6/Decoder.h"

#include "codec/vp6/Dequantize.h"
#include "codec/vp6/Idct.h"
#include "codec/vp6/Interpolation.h"
#include "codec/vp6/LoopFilter.h"

namespace vp6 {

std::string_view Describe(Status s) noexcept
{
    switch (s) {
    case Status::Decoded: return "decoded";
    case Status::Concealed: return "the frame's data ends early; the rest of the picture is concealed";
    case Status::Truncated: return "the frame is too short for its header";
    case Status::BadVersion: return "the key frame's VP6 version is not one the format has";
    case Status::Unsupported: return "the frame uses a feature this decoder does not have";
    case Status::BadSize: return "the key frame's picture size is zero or too large";
    case Status::NoKeyFrame: return "an inter frame comes before any key frame";
    case Status::Damaged: return "the frame's data ends early and no earlier picture can conceal it";
    }
    return "unknown status";
}

const Picture& Decoder::Current() const noexcept
{
    static const Picture none;
    return shown_ >= 0 ? pictures_[static_cast<std::size_t>(shown_)] : none;
}

PlaneView Decoder::View(int plane) const noexcept
{
    return Current().View(plane);
}

std::size_t Decoder::FreeSlot() const noexcept
{
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        if (static_cast<int>(i) != previous_ && static_cast<int>(i) != golden_)
            return i;
    return 0; // not reached: two references leave one of three free
}

Status Decoder::StartKeyFrame()
{
    const int rows = header_.MbRows;
    const int cols = header_.MbCols;
    if (rows == 0 || cols == 0 || 16 * cols > limits_.MaxWidth || 16 * rows > limits_.MaxHeight)
        return Status::BadSize;
    if (cols != mbCols_ || rows != mbRows_) {
        sizeChanged_ = mbCols_ != 0;
        mbCols_ = cols;
        mbRows_ = rows;
        width_ = 16 * cols;
        height_ = 16 * rows;
        for (Picture& p : pictures_)
            p.Allocate(width_, height_);
        macroblocks_.assign(static_cast<std::size_t>(rows * cols), MacroblockInfo{});
        dc_.Resize(cols);
        previous_ = golden_ = shown_ = -1;
        undamagedSinceResize_ = false;
    }
    return Status::Decoded;
}

Status Decoder::Decode(std::span<const std::uint8_t> frame)
{
    sizeChanged_ = false;
    if (!frame.empty() && (frame[0] & 0x80) != 0 && (settings_.Version == 0 || previous_ < 0))
        return Status::NoKeyFrame;
    StreamSettings settings = settings_;
    FrameHeader header;
    Status status = ReadFrameHeader(frame, settings, header, main_);
    if (status != Status::Decoded)
        return status;
    header_ = header;
    if (header.KeyFrame) {
        status = StartKeyFrame();
        if (status != Status::Decoded)
            return status;
    }
    settings_ = settings;

    // Huffman coding needs a partition of its own; without one the tokens are range-coded.
    huffman_ = header.Huffman && !header.CoefficientData.empty();
    tokens_ = &main_;
    if (!header.CoefficientData.empty() && !huffman_) {
        coefficients_.Start(header.CoefficientData);
        tokens_ = &coefficients_;
    }

    if (header.KeyFrame) {
        ResetVectorModel(vectorModel_);
        ResetModeModel(modeModel_);
        ResetCoefficientModel(coefficientModel_, settings_.Version);
        for (MacroblockInfo& mb : macroblocks_)
            mb.Mode = MbMode::Intra;
    } else {
        ReadModeModelUpdates(main_, modeModel_);
        ReadVectorModelUpdates(main_, vectorModel_);
        previousMode_ = MbMode::NoVector;
    }
    ReadCoefficientModelUpdates(main_, coefficientModel_, header.KeyFrame, settings_.Version, !header.Huffman);
    if (huffman_)
        huffmanTokens_.StartFrame(coefficientModel_, header.CoefficientData);

    const Dequantizer dq = DequantizerFor(header.Quantizer);
    dcStep_ = dq.Dc;
    acStep_ = dq.Ac;
    prediction_ = {settings_.Deblock, kDeblockLimits[static_cast<std::size_t>(header.Quantizer)],
                   settings_.FilterMode, settings_.VarianceThreshold, settings_.MaxVectorLength,
                   settings_.FilterSelection};

    current_ = static_cast<int>(FreeSlot());
    dc_.StartFrame();
    bool damaged = false;
    for (int row = 0; row < mbRows_; ++row) {
        dc_.StartRow();
        for (int col = 0; col < mbCols_; ++col) {
            MbMode mode = MbMode::Intra;
            bool failedHere = false;
            if (!damaged) {
                if (!header.KeyFrame)
                    mode = ReadModeAndVectors(row, col);
                damaged = failedHere = !ReadBlocks(col);
            }
            if (damaged) {
                // The rest of the frame: inter frames the previous picture, intra frames the DC
                // predictions alone; the macroblock that ran out keeps what it had read.
                if (!failedHere)
                    for (Coefficients& b : blocks_)
                        b.fill(0);
                if (!header.KeyFrame) {
                    mode = MbMode::NoVector;
                    macroblocks_[static_cast<std::size_t>(row * mbCols_ + col)] = {mode, {}};
                    vectors_.fill({});
                }
            }
            Render(row, col, mode);
        }
    }

    if (damaged && !undamagedSinceResize_)
        return Status::Damaged;
    undamagedSinceResize_ = undamagedSinceResize_ || !damaged;
    if (header.KeyFrame || header.RefreshGolden)
        golden_ = current_;
    previous_ = shown_ = current_;
    return damaged ? Status::Concealed : Status::Decoded;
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
        mb.Vector = ReadFourVectors(main_, vectorModel_, near, vectors_);
        return mode;
    default: break;
    }
    mb.Vector = v;
    vectors_.fill(v);
    return mode;
}

bool Decoder::ReadBlocks(int col)
{
    const CoefficientModel& model = coefficientModel_;
    for (Coefficients& block : blocks_)
        block.fill(0);
    if (!huffman_ && tokens_->RanDry())
        return false;
    for (int b = 0; b < 6; ++b) {
        Coefficients& block = blocks_[static_cast<std::size_t>(b)];
        const int plane = b < 4 ? 0 : 1;
        int end = 0;
        if (huffman_) {
            if (!huffmanTokens_.ReadBlock(model, plane, acStep_, block, end))
                return false;
        } else {
            end = ReadBlockTokens(*tokens_, model, plane, dc_.TokenContext(col, b), acStep_, block);
            dc_.SetTokenNonZero(col, b, block[0] != 0);
        }
        selectors_[static_cast<std::size_t>(b)] = model.IdctSelector[static_cast<std::size_t>(end < 63 ? end : 63)];
    }
    return true;
}

void Decoder::Render(int row, int col, MbMode mode)
{
    const Reference reference = ReferenceOf(mode);
    for (int b = 0; b < 6; ++b) {
        std::int16_t& dc = blocks_[static_cast<std::size_t>(b)][0];
        dc = static_cast<std::int16_t>(dc_.Predict(col, b, reference, dc) * dcStep_);
    }

    Picture& picture = pictures_[static_cast<std::size_t>(current_)];
    const Picture* from = nullptr;
    if (reference == Reference::Previous)
        from = &pictures_[static_cast<std::size_t>(previous_)];
    else if (reference == Reference::Golden)
        from = &pictures_[static_cast<std::size_t>(golden_)];

    for (int b = 0; b < 6; ++b) {
        const bool luma = b < 4;
        const auto planeIndex = static_cast<std::size_t>(luma ? 0 : b - 3);
        Plane& plane = picture.Planes[planeIndex];
        const int x = luma ? 16 * col + 8 * (b & 1) : 8 * col;
        const int y = luma ? 16 * row + 8 * (b >> 1) : 8 * row;
        std::uint8_t* dst = plane.Row(y) + x;
        const Coefficients& block = blocks_[static_cast<std::size_t>(b)];
        const int selector = selectors_[static_cast<std::size_t>(b)];
        if (from == nullptr) {
            ReconstructIntra(block, selector, dst, plane.Stride);
            continue;
        }
        const Plane& source = from->Planes[planeIndex];
        if (mode == MbMode::NoVector || mode == MbMode::GoldenNoVector)
            CopyBlock(dst, plane.Stride, source.Row(y) + x, source.Stride);
        else
            PredictBlock(source, x, y, vectors_[static_cast<std::size_t>(b)], luma, prediction_, dst, plane.Stride);
        ReconstructInter(block, selector, dst, plane.Stride);
    }
}

} // namespace vp6
