// The conversion's progress as one line on standard error, redrawn only when a percentage changes.
#include "ProgressLine.h"

#include <cstdio>

namespace reelbinder_cli {

void ProgressLine::Bar::SetMaximum(std::uint64_t maximum)
{
    maximum_ = maximum;
}

void ProgressLine::Bar::SetPosition(std::uint64_t position)
{
    // Maximum 0 or a position at or past it gives 0 for position 0 and 100 otherwise. Otherwise it
    // is a floor: maximum 400 and position 90 give 9000 / 400 = 22.
    const int percent = maximum_ == 0 || position >= maximum_ ? (position == 0 ? 0 : 100)
                                                              : static_cast<int>(position * 100 / maximum_);
    // Bars only move forward, so the return to 0 and a repeated percentage draw nothing, and each
    // bar redraws at most 100 times.
    if (percent <= percent_)
        return;
    percent_ = percent;
    line_.Draw();
}

void ProgressLine::Draw()
{
    if (withAudio_)
        std::fprintf(stderr, "\rVideo stream: %3d%%  Audio stream: %3d%%", video_.Percent(), audio_.Percent());
    else
        std::fprintf(stderr, "\rVideo stream: %3d%%", video_.Percent());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::Complete()
{
    // Fill skips SetPosition's check, so 100 shows even when the last position reported stayed
    // below the maximum.
    video_.Fill();
    audio_.Fill();
    Draw();
}

void ProgressLine::Clear()
{
    // Forty spaces cover the longest line, "Video stream: 100%  Audio stream: 100%", which is 38
    // characters.
    if (drawn_)
        std::fprintf(stderr, "\r%40s\r", "");
    std::fflush(stderr);
}

} // namespace reelbinder_cli
