// The decoder's constant tables of the lower sample rates against the shared, separately
// verified table files (mp3tables in the shared folder): the scale factor bands of all nine
// rates and the MPEG-2 scale factor partitions. Skipped where the shared folder is absent.
#include "OutsideReference.h"

#include "codec/layer3/Tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "name", as a JSON member name.
std::string Quoted(std::string_view name)
{
    std::string quoted(1, '"');
    quoted.append(name);
    quoted.push_back('"');
    return quoted;
}

// The integers of the JSON array that follows the first "key" found at or after `from`.
std::vector<int> ArrayAfter(const std::string& json, std::string_view key, std::size_t from = 0)
{
    const std::size_t at = json.find(Quoted(key), from);
    if (at == std::string::npos)
        throw std::runtime_error("no " + Quoted(key) + " in the table file");
    std::size_t i = json.find('[', at);
    int depth = 0;
    std::vector<int> values;
    for (; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0)
                break;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            int value = 0;
            const auto [end, error] = std::from_chars(json.data() + i, json.data() + json.size(), value);
            values.push_back(value);
            i = static_cast<std::size_t>(end - json.data()) - 1;
        }
    }
    return values;
}

std::string TableFile(const char* name)
{
    const auto bytes = eatest::ReadFile(eatest::SharedDir() / "mp3tables" / name);
    return {bytes.begin(), bytes.end()};
}

TEST(Tables, ScaleFactorBandsOfAllNineRates)
{
    if (eatest::SharedDir().empty())
        GTEST_SKIP() << "shared reference data not found (EAT_SHARED_DIR)";
    const std::string json = TableFile("scalefactor_bands.json");
    // Band table rows by version and sample-rate index.
    const std::pair<const char*, int> rates[] = {{"22050", layer3::BandRow(2, 0)}, {"24000", layer3::BandRow(2, 1)},
                                                 {"16000", layer3::BandRow(2, 2)}, {"44100", layer3::BandRow(3, 0)},
                                                 {"48000", layer3::BandRow(3, 1)}, {"32000", layer3::BandRow(3, 2)},
                                                 {"11025", layer3::BandRow(0, 0)}, {"12000", layer3::BandRow(0, 1)},
                                                 {"8000", layer3::BandRow(0, 2)}};
    for (const auto& [rate, row] : rates) {
        SCOPED_TRACE(rate);
        const std::size_t at = json.find(Quoted(rate));
        ASSERT_NE(at, std::string::npos);
        const auto longEnds = ArrayAfter(json, "long_ends", at);
        const auto shortBounds = ArrayAfter(json, "short_bounds", at);
        ASSERT_EQ(longEnds.size(), 22u);
        ASSERT_EQ(shortBounds.size(), 14u);
        for (int b = 0; b < 22; ++b)
            EXPECT_EQ(layer3::LongBandStart(row, b + 1), longEnds[static_cast<std::size_t>(b)]) << "long band " << b;
        for (int b = 0; b < 14; ++b)
            EXPECT_EQ(layer3::ShortBandStart(row, b), shortBounds[static_cast<std::size_t>(b)]) << "short bound " << b;
    }
}

TEST(Tables, ScaleFactorPartitionsOfTheLowerRates)
{
    if (eatest::SharedDir().empty())
        GTEST_SKIP() << "shared reference data not found (EAT_SHARED_DIR)";
    const std::string json = TableFile("misc.json");
    const auto values = ArrayAfter(json, "values", json.find("\"lsf_nr_of_sfb_block\""));
    ASSERT_EQ(values.size(), 6u * 3u * 4u);
    std::size_t i = 0;
    for (std::size_t t = 0; t < 6; ++t)
        for (std::size_t kind = 0; kind < 3; ++kind)
            for (std::size_t p = 0; p < 4; ++p, ++i)
                EXPECT_EQ(layer3::kNrOfSfb[t][kind][p], values[i]) << "table " << t << " kind " << kind << " partition " << p;
}

} // namespace
