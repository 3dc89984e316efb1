// 16-bit PCM into MPEG Layer III frames through libmp3lame, at a constant bit rate, the sample
// rate kept (MPEG-1 at 32000 Hz and above, MPEG-2 and MPEG-2.5 below) and no tag frame written:
// the frames the Layer III stream encoder repacks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

struct lame_global_struct;

namespace ea::encode {

// libmp3lame refused the settings or failed while encoding.
class LameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LameEncoder {
public:
    // Throws LameError for a channel count other than 1 or 2, a rate that is no Layer III rate, a
    // bit rate that rate does not have (Layer3Bitrates), or settings libmp3lame refuses.
    LameEncoder(int channels, int sampleRate, int kbps);

    // Codes interleaved samples (a whole number of channel groups); appends the MP3 bytes ready so
    // far to `mp3`.
    void Encode(std::span<const std::int16_t> interleaved, std::vector<std::uint8_t>& mp3);
    // Codes what is buffered, padded with silence to whole frames; appends the last MP3 bytes.
    void Flush(std::vector<std::uint8_t>& mp3);

    // Samples of silence libmp3lame puts in front of the sound (576 for LAME 3.100).
    int EncoderDelay() const;

private:
    struct Close {
        void operator()(lame_global_struct* lame) const noexcept;
    };
    std::unique_ptr<lame_global_struct, Close> lame_;
    int channels_;
};

} // namespace ea::encode
