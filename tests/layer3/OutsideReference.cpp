// Test support: running spoolcat and mpg123 and comparing with their output.
#include "OutsideReference.h"
#include "support/Command.h"
#include "support/Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace eatest {

eatest::CommandResult RunSpoolcat(const std::filesystem::path& input)
{
    // The program path comes from the SPOOLCAT_EXE build setting.
    return eatest::Run(eatest::Quote(SPOOLCAT_EXE) + " " + eatest::Quote(input.string()));
}

Pcm WavSamples(const std::filesystem::path& wav)
{
    // A missing WAV gives an empty run rather than an exception, so a run that wrote nothing fails
    // later as a length mismatch.
    if (!std::filesystem::exists(wav))
        return {};
    return eatest::WavSamples(eatest::ReadFile(wav));
}

AviContents ReadAvi(const std::filesystem::path& avi)
{
    AviContents contents;
    const auto file = eatest::ReadFile(avi);
    // The search starts at byte 12, past the RIFF id, size and form type. With no movi list, both
    // frames and audio are empty.
    const auto movi = eatest::FindChunk(file, 12, file.size(), "LIST", "movi");
    if (!movi)
        return contents;
    for (const auto& e : eatest::RiffChildren(file, movi->Children(), movi->End())) {
        const eatest::Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(e.Offset),
                                    file.begin() + static_cast<std::ptrdiff_t>(e.Offset + e.Size));
        // Any child other than 00dc is read as samples and appended in file order.
        if (e.Id == "00dc") {
            contents.frames.push_back(payload);
        } else {
            const Pcm pcm = eatest::Samples(payload);
            contents.audio.insert(contents.audio.end(), pcm.begin(), pcm.end());
        }
    }
    return contents;
}

std::vector<float> Mpg123Decode(const std::filesystem::path& mp3, int channels)
{
    // With `channels` 0, no option is added, and mpg123 keeps each frame's own channel count.
    const char* keep = channels == 1 ? "--left " : channels == 2 ? "--stereo " : "";
    // The options ask for 32-bit float output on stdout, quietly, with gapless trimming off, so
    // every decoded sample is kept.
    const auto r = eatest::Run(std::string("mpg123 --no-gapless -q -e f32 -s ") + keep + eatest::Quote(mp3.string()));
    if (r.ExitCode != 0)
        throw std::runtime_error("mpg123 failed: " + r.Err);
    // The stdout bytes are copied as floats in host byte order. A trailing partial float is
    // dropped.
    std::vector<float> samples(r.Out.size() / 4);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 4);
    return samples;
}

Deviation CompareWithReference(const Pcm& ours, const std::vector<float>& reference, int channels,
                               std::size_t skipFrames)
{
    // `skip` counts interleaved samples: 3 frames of stereo skip 6.
    const std::size_t skip = skipFrames * static_cast<std::size_t>(channels);
    // Testing `size < skip` first keeps the unsigned subtraction from wrapping.
    if (reference.size() < skip || reference.size() - skip != ours.size())
        throw std::runtime_error("lengths differ: ours " + std::to_string(ours.size()) + ", reference " +
                                 std::to_string(reference.size()) + " less " + std::to_string(skip));
    Pcm expected(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        expected[i] = static_cast<std::int16_t>(
            std::clamp(std::trunc(static_cast<double>(reference[skip + i]) * 32768.0), -32768.0, 32767.0));
    return CompareSamples(ours, expected);
}

Deviation CompareSamples(const Pcm& ours, const Pcm& expected)
{
    if (ours.size() != expected.size())
        throw std::runtime_error("lengths differ: ours " + std::to_string(ours.size()) + ", expected " +
                                 std::to_string(expected.size()));
    Deviation d;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Both samples are promoted to int before subtracting, so 32767 − (−32768) = 65535 does
        // not overflow.
        const int diff = std::abs(ours[i] - expected[i]);
        // The strict > keeps `at` at the first index of the largest difference. When all samples
        // are equal, the result is largest 0 at index 0.
        if (diff > d.largest) {
            d.largest = diff;
            d.at = i;
        }
    }
    d.compared = ours.size();
    return d;
}

} // namespace eatest
