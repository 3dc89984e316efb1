// The conversion's progress as one line on standard error, redrawn in place:
// "Video stream:  45%  Audio stream:  30%". Only used when standard error is a terminal. The bars
// only move forward: the return to 0 that ends a conversion is not drawn, 100 % is.
#pragma once

#include "MovieMux.h"

#include <cstdint>

namespace reelbinder_cli {

class ProgressLine {
public:
    explicit ProgressLine(bool withAudio) : withAudio_(withAudio) {}

    moviemux::ProgressSink& Video() noexcept { return video_; }
    moviemux::ProgressSink& Audio() noexcept { return audio_; }

    // Shows both bars at 100 %, once the conversion has succeeded.
    void Complete();
    // Erases the line once the conversion has ended.
    void Clear();

private:
    class Bar final : public moviemux::ProgressSink {
    public:
        explicit Bar(ProgressLine& line) : line_(line) {}
        void SetMaximum(std::uint64_t maximum) override;
        void SetPosition(std::uint64_t position) override;
        int Percent() const noexcept { return percent_; }
        void Fill() noexcept { percent_ = 100; }

    private:
        ProgressLine& line_;
        std::uint64_t maximum_ = 0;
        int percent_ = 0;
    };

    void Draw();

    bool withAudio_;
    bool drawn_ = false;
    Bar video_{*this};
    Bar audio_{*this};
};

// Progress that goes nowhere, for a standard error that is no terminal.
class NoProgress final : public moviemux::ProgressSink {
public:
    void SetMaximum(std::uint64_t) override {}
    void SetPosition(std::uint64_t) override {}
};

} // namespace reelbinder_cli
