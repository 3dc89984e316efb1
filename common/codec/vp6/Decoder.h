// The VP6 frame decoder: given one frame's bytes at a time, it keeps the stream's state (the
// models, the previous and the golden picture) and the decoded picture. It never throws on bad
// data and never reads outside the frame; once a picture size is set it allocates nothing more
// until a key frame changes the size.
#pragma once

#include "codec/vp6/DcPrediction.h"
#include "codec/vp6/FrameHeader.h"
#include "codec/vp6/HuffmanTokens.h"
#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/Models.h"
#include "codec/vp6/MotionCompensation.h"
#include "codec/vp6/MotionVectors.h"
#include "codec/vp6/Picture.h"
#include "codec/vp6/RangeDecoder.h"
#include "codec/vp6/Reconstruction.h"
#include "codec/vp6/References.h"
#include "codec/vp6/Status.h"
#include "codec/vp6/Tokens.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vp6 {

struct DecoderLimits {
    // Key frames of a larger coded size are refused (BadSize). The format itself stops at 4080.
    int MaxWidth = 4080;
    int MaxHeight = 4080;
};

class Decoder {
public:
    explicit Decoder(DecoderLimits limits = {}) : limits_(limits) {}

    Status Decode(std::span<const std::uint8_t> frame);

    // The picture of the last frame that gave one (HasPicture), upright, at the coded size:
    // 16 x the macroblock columns and rows. Empty views before the first.
    PlaneView View(int plane) const noexcept;
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // True when the last frame was a key frame that changed the size of the pictures before it.
    bool SizeChanged() const noexcept { return sizeChanged_; }

    // The last frame's header (without its CoefficientData) and the stream's settings (version,
    // profile, filters).
    const FrameHeader& Header() const noexcept { return header_; }
    const StreamSettings& Settings() const noexcept { return settings_; }

    // The decoded picture as coded (row 0 the first coded row), for prediction by an encoder.
    const Picture& Current() const noexcept;

private:
    Status StartFrame(std::span<const std::uint8_t> frame);
    Status StartKeyFrame();
    // Decodes every macroblock into picture; false when the data ran out and the rest was concealed.
    bool DecodeMacroblocks(Picture& picture);
    MbMode ReadModeAndVectors(int row, int col);
    bool ReadBlocks(int col);
    RangeDecoder& TokenDecoder() noexcept { return separateTokens_ ? coefficients_ : main_; }

    DecoderLimits limits_;
    StreamSettings settings_;
    FrameHeader header_;
    RangeDecoder main_;
    RangeDecoder coefficients_;
    bool separateTokens_ = false;       // the coefficients are range-coded in their own partition
    bool huffman_ = false;              // the coefficients are Huffman-coded in their own partition
    HuffmanTokenReader huffmanTokens_;

    VectorModel vectorModel_;
    CoefficientModel coefficientModel_;
    ModeModel modeModel_;
    DcPredictor dc_;
    PredictionSettings prediction_;
    int dcStep_ = 0;
    int acStep_ = 0;

    int width_ = 0;
    int height_ = 0;
    int mbCols_ = 0;
    int mbRows_ = 0;
    bool sizeChanged_ = false;
    bool undamagedSinceResize_ = false;
    std::vector<MacroblockInfo> macroblocks_;
    MbMode previousMode_ = MbMode::NoVector;

    // The macroblock being decoded.
    MacroblockResidual residual_;
    BlockVectors vectors_{};

    ReferencePictures pictures_; // the picture shown is the previous one
};

} // namespace vp6
