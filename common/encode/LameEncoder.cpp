#include "encode/LameEncoder.h"

#include "encode/Layer3Rates.h"

#include <lame/lame.h>

#include <algorithm>
#include <string>

namespace ea::encode {

namespace {

// Worst-case MP3 bytes for n samples per channel, as lame.h gives it.
std::size_t OutputBound(std::size_t samples) { return samples + samples / 4 + 7200; }

void Check(int status, const char* what)
{
    if (status < 0)
        throw LameError(std::string("libmp3lame failed to ") + what + " (" + std::to_string(status) + ")");
}

} // namespace

void LameEncoder::Close::operator()(lame_global_struct* lame) const noexcept { lame_close(lame); }

LameEncoder::LameEncoder(int channels, int sampleRate, int kbps) : lame_(lame_init()), channels_(channels)
{
    if (!lame_)
        throw LameError("libmp3lame could not be started");
    if (channels != 1 && channels != 2)
        throw LameError("Layer III carries 1 or 2 channels, not " + std::to_string(channels));
    if (!IsLayer3SampleRate(sampleRate))
        throw LameError("Layer III has no rate of " + std::to_string(sampleRate) + " Hz");
    if (!IsLayer3Bitrate(sampleRate, kbps))
        throw LameError(std::to_string(kbps) + " kbit/s is not a bit rate of " + std::to_string(sampleRate) +
                        " Hz Layer III (" + Layer3BitrateList(sampleRate) + ")");
    lame_t l = lame_.get();
    lame_set_num_channels(l, channels);
    lame_set_in_samplerate(l, sampleRate);
    // The same rate out: left alone, lame lowers it for low bit rates.
    lame_set_out_samplerate(l, sampleRate);
    lame_set_mode(l, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(l, vbr_off);
    lame_set_brate(l, kbps);
    lame_set_quality(l, 2);
    // No Xing/Info frame and no ID3 tags: nothing but the sound's frames.
    lame_set_bWriteVbrTag(l, 0);
    lame_set_write_id3tag_automatic(l, 0);
    Check(lame_init_params(l), "take the settings");
    // lame moves a bit rate it cannot code to the nearest one it can; that would not be the
    // stream asked for.
    if (lame_get_brate(l) != kbps || lame_get_out_samplerate(l) != sampleRate)
        throw LameError("libmp3lame codes " + std::to_string(sampleRate) + " Hz at " + std::to_string(kbps) +
                        " kbit/s as " + std::to_string(lame_get_out_samplerate(l)) + " Hz at " +
                        std::to_string(lame_get_brate(l)) + " kbit/s");
}

void LameEncoder::Encode(std::span<const std::int16_t> interleaved, std::vector<std::uint8_t>& mp3)
{
    const std::size_t samples = interleaved.size() / static_cast<std::size_t>(channels_);
    constexpr std::size_t kPiece = 1 << 16; // lame counts in int
    for (std::size_t at = 0; at < samples; at += kPiece) {
        const std::size_t n = std::min(kPiece, samples - at);
        const std::size_t old = mp3.size();
        mp3.resize(old + OutputBound(n));
        // lame only reads the samples; its interface is not const.
        auto* pcm = const_cast<std::int16_t*>(interleaved.data() + at * static_cast<std::size_t>(channels_));
        const int written = channels_ == 2
            ? lame_encode_buffer_interleaved(lame_.get(), pcm, static_cast<int>(n), mp3.data() + old,
                                             static_cast<int>(mp3.size() - old))
            : lame_encode_buffer(lame_.get(), pcm, pcm, static_cast<int>(n), mp3.data() + old,
                                 static_cast<int>(mp3.size() - old));
        Check(written, "encode");
        mp3.resize(old + static_cast<std::size_t>(written));
    }
}

void LameEncoder::Flush(std::vector<std::uint8_t>& mp3)
{
    const std::size_t old = mp3.size();
    mp3.resize(old + OutputBound(4608));
    const int written = lame_encode_flush(lame_.get(), mp3.data() + old, static_cast<int>(mp3.size() - old));
    Check(written, "finish");
    mp3.resize(old + static_cast<std::size_t>(written));
}

int LameEncoder::EncoderDelay() const { return lame_get_encoder_delay(lame_.get()); }

} // namespace ea::encode
