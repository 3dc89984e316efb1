// Fuzz target: ConvertToMovie over an AVI and an audio stream file. The input is split: a 32-bit
// little-endian length, that many bytes of AVI (fewer when the input ends first), and the rest as
// the audio stream ("none~" when nothing is left). A failed conversion must leave nothing behind,
// a finished one a movie of whole chunks, and progress must stay within each file.
#include "FuzzSupport.h"

#include "MovieMux.h"
#include "io/AtomicOutputFile.h"

#include <ea/Container.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class CheckedSink : public moviemux::ProgressSink {
public:
    void SetMaximum(std::uint64_t maximum) override { maximum_ = maximum; }
    void SetPosition(std::uint64_t position) override
    {
        if (position > maximum_)
            fuzz::Fail("progress position " + std::to_string(position) + " beyond its maximum " +
                       std::to_string(maximum_));
    }

private:
    std::uint64_t maximum_ = 0;
};

void CheckWholeChunks(const std::filesystem::path& movie)
{
    std::ifstream in(movie, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    while (bytes.size() - at >= ea::ChunkHeader::kBytes) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(bytes.data() + at);
        if (head.size < ea::ChunkHeader::kBytes || head.size > bytes.size() - at)
            break;
        at += head.size;
    }
    if (at != bytes.size())
        fuzz::Fail("the movie does not end with a whole chunk (" + std::to_string(at) + " of " +
                   std::to_string(bytes.size()) + " bytes)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnterScratchDir("moviemux");
    ea::io::SyncOutputsToDisk(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::span<const std::uint8_t> rest(data + 4, size - 4);
    const std::size_t aviSize = std::min<std::size_t>(ea::LoadLE32(data), rest.size());
    fuzz::WriteInput("in.avi", rest.first(aviSize));
    std::filesystem::path audio = moviemux::kNoAudio;
    if (aviSize < rest.size()) {
        audio = "in.asf";
        fuzz::WriteInput(audio, rest.subspan(aviSize));
    }
    const std::string before = fuzz::ScratchNames();

    CheckedSink video, sound;
    try {
        moviemux::ConvertToMovie(video, sound, "in.avi", audio, "out.vp6");
        CheckWholeChunks("out.vp6");
        std::filesystem::remove("out.vp6");
    } catch (const moviemux::MuxError&) {
    }
    if (fuzz::ScratchNames() != before)
        fuzz::Fail("files left behind: " + fuzz::ScratchNames());
    fuzz::ClearScratchDir();
    return 0;
}
