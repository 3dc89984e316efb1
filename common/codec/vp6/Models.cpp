// Defaults and per-frame updates of the vector and coefficient models.
#include "codec/vp6/Models.h"

#include <algorithm>

namespace vp6 {

void ResetVectorModel(VectorModel& model) noexcept
{
    model = kDefaultVectorModel;
}

void ReadVectorModelUpdates(RangeDecoder& rc, VectorModel& model) noexcept
{
    // The stream's order is fixed: long-form and sign probabilities of both components, then the
    // short trees, then the long bits. Each probability is sent anew only behind its own flag.
    for (std::size_t c = 0; c < 2; ++c) {
        if (rc.Read(kVectorLongSignUpdate[c][0]))
            model.LongForm[c] = rc.ReadProbability();
        if (rc.Read(kVectorLongSignUpdate[c][1]))
            model.Sign[c] = rc.ReadProbability();
    }
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < 7; ++n)
            if (rc.Read(kVectorShortUpdate[c][n]))
                model.Short[c][n] = rc.ReadProbability();
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < 8; ++n)
            if (rc.Read(kVectorLongBitsUpdate[c][n]))
                model.LongBits[c][n] = rc.ReadProbability();
}

void ResetCoefficientModel(CoefficientModel& model, int version) noexcept
{
    // Dc, DcContext and Ac are left alone here; the frame's coefficient updates set them.
    model.Run = kDefaultRunModel;
    model.ScanBands = kDefaultScanBands;
    BuildScanOrder(model, version);
}

void BuildScanOrder(CoefficientModel& model, int version) noexcept
{
    // Scan[0] is always the DC. Positions 1 to 63 follow grouped by band from 0 to 15, in zigzag
    // order within a band. With the default bands, which never decrease, Scan is the zigzag order
    // itself.
    std::size_t index = 1;
    model.Scan[0] = 0;
    for (std::uint8_t band = 0; band < 16; ++band)
        for (std::uint8_t position = 1; position < 64; ++position)
            if (model.ScanBands[position] == band)
                model.Scan[index++] = position;

    // The transform a block needs follows from the furthest zigzag position up to the index it
    // ends at; from version 7 on one more than that position.
    std::uint8_t furthest = 0;
    // IdctSelector[i] is the largest zigzag position among Scan[0..i], plus 1 from version 7. With
    // the default scan and version 6, a block ending at index 5 gets 5, which Idct.h's 2..10 range
    // maps to the 4x4 transform.
    for (std::size_t i = 0; i < 64; ++i) {
        furthest = std::max(furthest, model.Scan[i]);
        model.IdctSelector[i] = static_cast<std::uint8_t>(furthest + (version > 6 ? 1 : 0));
    }
}

void DeriveDcContexts(CoefficientModel& model) noexcept
{
    for (std::size_t plane = 0; plane < 2; ++plane)
        for (std::size_t ctx = 0; ctx < 3; ++ctx)
            for (std::size_t n = 0; n < 5; ++n) {
                const auto& line = kDcContextLines[ctx][n];
                // With a DC probability of 128 in context 0, node 0: (128 x 122 + 128) >> 8 = 61,
                // plus 133 gives 194. Node 1's line {0, 1} always gives 1, and the negative
                // offsets of context 2 can go below 1 and are clamped.
                const int p = ((model.Dc[plane][n] * line[0] + 128) >> 8) + line[1];
                model.DcContext[plane][ctx][n] = static_cast<std::uint8_t>(std::clamp(p, 1, 255));
            }
}

void ReadCoefficientModelUpdates(RangeDecoder& rc, CoefficientModel& model, bool keyFrame, int version,
                                 bool deriveDcContexts) noexcept
{
    // On key frames a node that is not sent takes the last value sent for that node.
    Probs<11> lastSent;
    // lastSent is reset neither between planes nor between the DC and AC loops. So on a key frame,
    // an unsent node takes the last value sent for the same node index anywhere earlier in this
    // frame.
    lastSent.fill(128);

    for (std::size_t plane = 0; plane < 2; ++plane)
        for (std::size_t n = 0; n < 11; ++n) {
            if (rc.Read(kDcUpdate[plane][n])) {
                lastSent[n] = rc.ReadProbability();
                model.Dc[plane][n] = lastSent[n];
            } else if (keyFrame) {
                model.Dc[plane][n] = lastSent[n];
            }
        }

    // One flag covers the whole band table, and the scan is rebuilt only when it is set.
    if (rc.ReadFlag()) {
        for (std::size_t position = 1; position < 64; ++position)
            if (rc.Read(kScanBandUpdate[position]))
                model.ScanBands[position] = static_cast<std::uint8_t>(rc.ReadBits(4));
        BuildScanOrder(model, version);
    }

    for (std::size_t group = 0; group < 2; ++group)
        for (std::size_t n = 0; n < 14; ++n)
            if (rc.Read(kRunUpdate[group][n]))
                model.Run[group][n] = rc.ReadProbability();

    // The updates come kind first and plane second, while Ac is stored plane first.
    for (std::size_t kind = 0; kind < 3; ++kind)
        for (std::size_t plane = 0; plane < 2; ++plane)
            for (std::size_t band = 0; band < 6; ++band)
                for (std::size_t n = 0; n < 11; ++n) {
                    if (rc.Read(kAcUpdate[kind][plane][band][n])) {
                        lastSent[n] = rc.ReadProbability();
                        model.Ac[plane][kind][band][n] = lastSent[n];
                    } else if (keyFrame) {
                        model.Ac[plane][kind][band][n] = lastSent[n];
                    }
                }

    if (deriveDcContexts)
        DeriveDcContexts(model);
}

} // namespace vp6
