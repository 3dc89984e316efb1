// repeat-movie: makes a long EA movie for the benchmark out of a real one by repeating its frames
// and audio blocks, and can write the repeated audio alone as an EA audio stream file.
//   repeat-movie IN.vp6 TIMES OUT.vp6 [AUDIO.asf]
// The chunk order of the original is kept: its head chunks once, its body TIMES over, the audio
// count where the original has it (in the first pass) and the audio end where the original has
// it (in the last pass). The frame count, sample count and audio chunk count are multiplied.
#include <ea/Container.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One chunk of the input: its id and a view of its payload, header excluded. The view points into
// the byte vector given to SplitChunks, so that vector must outlive the chunk list.
struct Chunk {
    ea::FourCC Id = 0;
    std::span<const std::uint8_t> Payload;
};

// AudioHeader rewrites the item carrying this tag. kEndTag stops its walk over the items.
constexpr std::uint8_t kSampleCountTag = 0x85;
constexpr std::uint8_t kEndTag = 0xFF;

Bytes ReadFile(const std::string& path)
{
    // Reads the whole file into memory. A path that cannot be opened throws; an empty file gives
    // an empty vector.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chunks up to a zero id, a size below a head's or the end of the file.
std::vector<Chunk> SplitChunks(const Bytes& file)
{
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    // at never passes file.size(), because each chunk's size is checked against the remaining
    // bytes before at moves on. So this subtraction cannot wrap, and the loop stops once fewer
    // bytes than one header remain.
    while (file.size() - at >= ea::ChunkHeader::kBytes) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        // A zero id or a size smaller than a header ends the list without an error. Any bytes
        // after that point are ignored, and an empty file gives no chunks.
        if (head.id == 0 || head.size < ea::ChunkHeader::kBytes)
            break;
        if (head.size > file.size() - at)
            throw std::runtime_error("a chunk runs past the end of the input");
        // The stored size counts the header itself, so the payload is size minus kBytes, starting
        // right after the header.
        chunks.push_back({head.id, std::span(file).subspan(at + ea::ChunkHeader::kBytes, head.size - ea::ChunkHeader::kBytes)});
        at += head.size;
    }
    return chunks;
}

// Multiplies in 64 bits so that going over the limit is caught rather than wrapped. For example,
// 3000 × 100000 = 300,000,000 passes, while 30,000 × 100,000 = 3,000,000,000 is over 2,147,483,647
// and throws.
std::uint32_t Multiply(std::uint64_t value, std::uint32_t times)
{
    const std::uint64_t product = value * times;
    if (product > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("the repeated movie's counts would pass 32 bits");
    return static_cast<std::uint32_t>(product);
}

void AppendChunk(Bytes& out, ea::FourCC id, std::span<const std::uint8_t> payload)
{
    std::uint8_t head[ea::ChunkHeader::kBytes];
    // The size written into the header is the payload plus the header, which matches how
    // SplitChunks reads sizes back.
    ea::ChunkHeader{id, static_cast<std::uint32_t>(payload.size() + ea::ChunkHeader::kBytes)}.Store(head);
    out.insert(out.end(), std::begin(head), std::end(head));
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes MovieHeader(std::span<const std::uint8_t> payload, std::uint32_t times)
{
    // The payload must hold at least kPayloadBytes. The copy is then changed only in the
    // little-endian 32-bit field at offset 8, which is multiplied by times.
    if (payload.size() < ea::MovieHeader::kPayloadBytes)
        throw std::runtime_error("the MVhd chunk is too short");
    Bytes out(payload.begin(), payload.end());
    ea::StoreLE32(out.data() + 8, Multiply(ea::LoadLE32(out.data() + 8), times));
    return out;
}

// The tagged audio header with its sample count item rewritten as a 4-byte item (the product no
// longer fits the original's 3 bytes); every other byte is copied.
Bytes AudioHeader(std::span<const std::uint8_t> payload, std::uint32_t times, bool& bigEndianCounts)
{
    if (payload.size() < 4)
        throw std::runtime_error("the SCHl chunk is too short");
    const ea::FourCC marker = ea::LoadFourCC(payload.data());
    if (marker != ea::kGSTR && marker != ea::kPT00)
        throw std::runtime_error("the SCHl chunk has neither a GSTR nor a PT header");
    // Set through the out-parameter before any item is read. Repeat later passes it to AudioCount
    // for the SCCl chunk.
    bigEndianCounts = marker == ea::kGSTR;
    // After a GSTR marker the items start at offset 8, after a PT00 marker at offset 4. The bytes
    // before that are copied unchanged.
    std::size_t at = bigEndianCounts ? 8 : 4;
    Bytes out(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(at));
    // The walk stops at the end tag or at the end of the payload. Whatever is left, end tag
    // included, is copied as-is afterwards.
    while (at < payload.size() && payload[at] != kEndTag) {
        const std::uint8_t tag = payload[at];
        // Tags from 0xFC up are treated as one-byte items with no length and no value.
        if (tag >= 0xFC) {
            out.push_back(payload[at++]);
            continue;
        }
        // Every other item is a tag, a length byte and that many value bytes. A length byte of
        // 0xFF, or a value that runs past the payload, throws instead of being guessed at.
        if (payload.size() - at < 2 || payload[at + 1] == 0xFF || payload[at + 1] > payload.size() - at - 2)
            throw std::runtime_error("the audio header has an item this tool does not read");
        const std::size_t length = payload[at + 1];
        const auto value = payload.subspan(at + 2, length);
        // The value is read big-endian whatever its length. For example, 01 00 00 is 65536; with
        // times 10 it becomes 655360 and is written as 85 04 00 0A 00 00.
        if (tag == kSampleCountTag) {
            std::uint64_t count = 0;
            for (const std::uint8_t b : value)
                count = (count << 8) | b;
            const std::uint32_t repeated = Multiply(count, times);
            out.insert(out.end(), {tag, 4, static_cast<std::uint8_t>(repeated >> 24),
                                   static_cast<std::uint8_t>(repeated >> 16), static_cast<std::uint8_t>(repeated >> 8),
                                   static_cast<std::uint8_t>(repeated)});
        } else {
            out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                       payload.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        }
        at += 2 + length;
    }
    out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at), payload.end());
    return out;
}

Bytes AudioCount(std::span<const std::uint8_t> payload, std::uint32_t times, bool bigEndian)
{
    // The count is the first 4 bytes; the rest of the payload is copied unchanged. With a GSTR
    // header the bytes are swapped before and after the multiplication, so 00 00 00 05 with times
    // 3 becomes 00 00 00 0F.
    if (payload.size() < 4)
        throw std::runtime_error("the SCCl chunk is too short");
    Bytes out(payload.begin(), payload.end());
    const std::uint32_t stored = ea::LoadLE32(out.data());
    const std::uint32_t count = bigEndian ? ea::ByteSwap32(stored) : stored;
    const std::uint32_t repeated = Multiply(count, times);
    ea::StoreLE32(out.data(), bigEndian ? ea::ByteSwap32(repeated) : repeated);
    return out;
}

// Creating a Sink truncates the file at once, so an existing file is cleared even if a later step
// throws. Write throws on the first failed write, and Close reports any failure that only shows up
// when the stream closes.
class Sink {
public:
    explicit Sink(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc)
    {
        if (!out_)
            throw std::runtime_error("cannot create " + path);
    }
    void Write(const Bytes& bytes)
    {
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out_)
            throw std::runtime_error("cannot write " + path_);
    }
    void Close()
    {
        out_.close();
        if (!out_)
            throw std::runtime_error("cannot write " + path_);
    }

private:
    std::string path_;
    std::ofstream out_;
};

void Repeat(const std::string& inPath, std::uint32_t times, const std::string& moviePath, const std::string& audioPath)
{
    const Bytes input = ReadFile(inPath);
    const std::vector<Chunk> chunks = SplitChunks(input);
    // Set while the first pass reads the SCHl chunk. An SCCl chunk that comes before any SCHl is
    // therefore read as little-endian.
    bool bigEndian = false;
    Bytes movie;
    Bytes audio;
    // Both outputs are opened before any work is done, so a bad output path fails early. Files
    // already written stay on disk if a later step throws.
    Sink movieOut(moviePath);
    std::optional<Sink> audioOut;
    if (!audioPath.empty())
        audioOut.emplace(audioPath);
    // Each pass builds its bytes in memory and then writes them, so memory holds one copy of the
    // body rather than times copies.
    for (std::uint32_t pass = 0; pass < times; ++pass) {
        movie.clear();
        audio.clear();
        for (const Chunk& c : chunks) {
            // With times equal to 1, the first pass is also the last, and every chunk is written
            // exactly once.
            const bool first = pass == 0;
            // The header chunks are written only in the first pass, in their original place, and
            // carry the multiplied counts.
            if (c.Id == ea::kMVhd) {
                if (first)
                    AppendChunk(movie, c.Id, MovieHeader(c.Payload, times));
            } else if (c.Id == ea::kSCHl) {
                if (first) {
                    const Bytes header = AudioHeader(c.Payload, times, bigEndian);
                    AppendChunk(movie, c.Id, header);
                    AppendChunk(audio, c.Id, header);
                }
            } else if (c.Id == ea::kSCCl) {
                if (first) {
                    const Bytes count = AudioCount(c.Payload, times, bigEndian);
                    AppendChunk(movie, c.Id, count);
                    AppendChunk(audio, c.Id, count);
                }
            } else if (c.Id == ea::kSCEl) {
                // SCEl is written only in the last pass, so it comes after every repeated data
                // chunk.
                if (pass + 1 == times) {
                    AppendChunk(movie, c.Id, c.Payload);
                    AppendChunk(audio, c.Id, c.Payload);
                }
            } else {
                // Every other chunk is repeated in each pass. Only SCDl also goes to the audio
                // stream, which ends up as SCHl, SCCl, the SCDl chunks times over, then SCEl.
                AppendChunk(movie, c.Id, c.Payload);
                if (c.Id == ea::kSCDl)
                    AppendChunk(audio, c.Id, c.Payload);
            }
        }
        movieOut.Write(movie);
        if (audioOut)
            audioOut->Write(audio);
    }
    movieOut.Close();
    if (audioOut)
        audioOut->Close();
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count prints the usage and exits with 2. Any error thrown later exits with
    // 1.
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: repeat-movie IN.vp6 TIMES OUT.vp6 [AUDIO.asf]\n";
        return 2;
    }
    try {
        // stoul throws std::exception subclasses on text that is not a number or is too large, so
        // the catch below reports those too.
        const unsigned long times = std::stoul(argv[2]);
        // The upper bound keeps the cast to uint32_t exact and keeps times within what Multiply is
        // checked against.
        if (times < 1 || times > 100000)
            throw std::runtime_error("TIMES must be 1 to 100000");
        Repeat(argv[1], static_cast<std::uint32_t>(times), argv[3], argc == 5 ? argv[4] : "");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "repeat-movie: " << e.what() << '\n';
        return 1;
    }
}
