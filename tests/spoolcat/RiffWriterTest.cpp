// The RIFF chunk writer: sizes patched, pads at even offsets.
#include "support/RiffWalker.h"
#include "writers/RiffChunk.h"
#include "support/ScratchDir.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <functional>

using namespace spoolcat;
using eatest::Bytes;
using eatest::LE32;

namespace {

constexpr FourCC Id(const char (&s)[5]) { return ea::MakeFourCC(std::string_view(s, 4)); }

Bytes WriteWith(const std::function<void(File&)>& body)
{
    eatest::ScratchDir dir;
    {
        File f = File::Create("out.bin");
        body(f);
        f.Close();
    }
    return eatest::ReadFile("out.bin");
}

const Bytes kFive{1, 2, 3, 4, 5};

} // namespace

TEST(RiffChunk, SizesAndPadding)
{
    // An empty chunk is 8 bytes with size 0; an empty list has size 4.
    Bytes b = WriteWith([](File& f) {
        TRIFFChunk c(f, Id("abcd"));
        c.Finish(f);
        TRIFFList l(f, Id("type"));
        l.Finish(f);
    });
    ASSERT_EQ(b.size(), 8u + 12u);
    EXPECT_EQ(eatest::FourCCAt(b, 0), "abcd");
    EXPECT_EQ(LE32(b, 4), 0u);
    EXPECT_EQ(eatest::FourCCAt(b, 8), "LIST");
    EXPECT_EQ(LE32(b, 12), 4u);
    EXPECT_EQ(eatest::FourCCAt(b, 16), "type");

    // A 5-byte chunk inside a list, then another chunk: size 5, a 0 pad, the list counts it.
    b = WriteWith([](File& f) {
        TRIFFList l(f, Id("list"));
        TRIFFChunk c(f, Id("five"));
        f.Write(kFive);
        c.Finish(f);
        l.Finish(f);
        TRIFFChunk next(f, Id("next"));
        next.Finish(f);
    });
    ASSERT_EQ(b.size(), 12u + 14u + 8u);
    EXPECT_EQ(LE32(b, 4), 18u);
    EXPECT_EQ(LE32(b, 16), 5u);
    EXPECT_EQ(b[25], 0);
    EXPECT_EQ(eatest::FourCCAt(b, 26), "next");
}

TEST(RiffChunk, WholeChunkMatchesStartAndFinish)
{
    const Bytes patched = WriteWith([](File& f) {
        TRIFFChunk c(f, Id("five"));
        f.Write(kFive);
        c.Finish(f);
    });
    const Bytes whole = WriteWith([](File& f) { WriteChunk(f, Id("five"), kFive); });
    EXPECT_EQ(patched, whole);
    EXPECT_EQ(whole.size(), 14u); // the pad byte is in the file, not only counted
}

TEST(RiffChunk, RiffFormAndEvenListEnd)
{
    const Bytes b = WriteWith([](File& f) {
        TRIFFList riff;
        riff.StartRiff(f, Id("WAVE"));
        WriteChunk(f, Id("four"), Bytes{1, 2, 3, 4});
        riff.Finish(f);
    });
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(eatest::FourCCAt(b, 0), "RIFF");
    EXPECT_EQ(LE32(b, 4), 16u);
    EXPECT_EQ(eatest::FourCCAt(b, 8), "WAVE");
}
