// Test support: running the outside reference programs and comparing with their output.
#include "OutsideReference.h"

#include "EaStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace l3test {

bool ProgramsAvailable(std::initializer_list<const char*> programs)
{
    for (const char* program : programs)
        if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

ScratchDir::ScratchDir(const std::string& name)
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("l3test-" + name + "-" + std::to_string(random()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<float> Mpg123Decode(const std::filesystem::path& mp3)
{
    const auto raw = mp3.string() + ".f32";
    Run("mpg123 --no-gapless -q -e f32 -s '" + mp3.string() + "' > '" + raw + "'");
    const auto bytes = ReadFileBytes(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

Deviation CompareWithReference(const std::vector<std::int16_t>& ours, const std::vector<float>& reference,
                               int channels, std::size_t skipFrames)
{
    const std::size_t skip = skipFrames * static_cast<std::size_t>(channels);
    if (reference.size() < skip || reference.size() - skip != ours.size())
        throw std::runtime_error("lengths differ: ours " + std::to_string(ours.size()) + ", reference " +
                                 std::to_string(reference.size()) + " less " + std::to_string(skip));
    Deviation d;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const double expected = std::clamp(std::trunc(static_cast<double>(reference[skip + i]) * 32768.0), -32768.0, 32767.0);
        const int diff = static_cast<int>(std::abs(expected - ours[i]));
        if (diff > d.largest) {
            d.largest = diff;
            d.at = i;
        }
    }
    d.compared = ours.size();
    return d;
}

} // namespace l3test
