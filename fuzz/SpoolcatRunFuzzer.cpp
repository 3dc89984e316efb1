// Fuzz target: a whole spoolcat run (container walk, audio header, decoders, AVI/WAV writers)
// over the input as a file. Every output left behind must be a finished RIFF file.
#include "FuzzSupport.h"

#include "driver/DecodeFile.h"
#include "io/AtomicOutputFile.h"

#include <ea/ByteOrder.h>

#include <array>
#include <fstream>

namespace {

void CheckFinished(const std::filesystem::path& output)
{
    const auto size = std::filesystem::file_size(output);
    std::array<std::uint8_t, 8> head{};
    std::ifstream in(output, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (!in || ea::LoadLE32(head.data()) != ea::LoadLE32(reinterpret_cast<const std::uint8_t*>("RIFF")) ||
        ea::LoadLE32(head.data() + 4) + std::uint64_t{8} != size)
        fuzz::Fail(output.string() + " is not a finished RIFF file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnterScratchDir("spoolcat");
    ea::io::SyncOutputsToDisk(false);
    fuzz::SilenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path input = "in.vp6";
    fuzz::WriteInput(input, {data, size});
    spoolcat::DecodeFile(input.string());
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != input)
            CheckFinished(entry.path());
    fuzz::ClearScratchDir();
    return 0;
}
