// EA container chunks for the tests.
#include "support/EaMovie.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace eatest {

// Walks header after header. A header's size counts its own kBytes header bytes plus the payload,
// so the payload is the bytes from at + kBytes up to at + size.
std::vector<EaChunk> ReadEaChunks(std::span<const std::uint8_t> bytes, EaLayout layout)
{
    const bool padded = layout == EaLayout::Padded;
    std::vector<EaChunk> chunks;
    std::size_t at = 0;
    // Fewer bytes left than a header ends the walk; such trailing bytes are ignored.
    while (at + ea::ChunkHeader::kBytes <= bytes.size()) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(bytes.data() + at);
        // A size below the header's length would not move the walk forward, so it ends both
        // layouts; zero id bytes end only the Exact walk.
        if ((head.id == 0 && !padded) || head.size < ea::ChunkHeader::kBytes)
            break;
        // Compared against the bytes remaining rather than as at + size, so a huge size cannot
        // overflow.
        if (head.size > bytes.size() - at) {
            if (!padded)
                ADD_FAILURE() << "chunk " << ea::FourCCText(head.id).data() << " at " << at << " runs past the end";
            break;
        }
        chunks.push_back({head.id, {bytes.begin() + static_cast<std::ptrdiff_t>(at + ea::ChunkHeader::kBytes),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + head.size)}});
        at += head.size;
        // With padding, an odd size such as 13 puts the next header at at + 14.
        if (padded && head.size % 2 != 0)
            ++at;
    }
    return chunks;
}

std::vector<std::uint8_t> ChunkBytes(const EaChunk& chunk)
{
    // The size field counts the header too: a 5-byte payload gets kBytes + 5.
    std::vector<std::uint8_t> bytes(ea::ChunkHeader::kBytes + chunk.Payload.size());
    ea::ChunkHeader{chunk.Id, static_cast<std::uint32_t>(bytes.size())}.Store(bytes.data());
    std::copy(chunk.Payload.begin(), chunk.Payload.end(), bytes.begin() + ea::ChunkHeader::kBytes);
    return bytes;
}

std::vector<std::uint8_t> JoinChunks(const std::vector<EaChunk>& chunks)
{
    std::vector<std::uint8_t> bytes;
    for (const EaChunk& c : chunks) {
        const auto b = ChunkBytes(c);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

std::vector<Frame> MovieFrames(const std::vector<EaChunk>& chunks)
{
    std::vector<Frame> frames;
    for (const EaChunk& c : chunks)
        if (c.Id == ea::kMV0K || c.Id == ea::kMV0F)
            frames.push_back({c.Payload, c.Id == ea::kMV0K});
    return frames;
}

std::vector<EaChunk> AudioChunks(const std::vector<EaChunk>& chunks)
{
    std::vector<EaChunk> audio;
    // Compares only the low 16 bits of the id with those of "SC__", so any id sharing them counts
    // as audio, whatever its other two bytes.
    for (const EaChunk& c : chunks)
        if ((c.Id & 0xFFFF) == (ea::MakeFourCC("SC__") & 0xFFFF))
            audio.push_back(c);
    return audio;
}

std::vector<EaChunk> MakeAudioStream(std::size_t dataChunks, ea::FourCC marker)
{
    // Marker, 4 unread bytes (GSTR) and a tagged header: mono, 22050 Hz, codec 10, end byte.
    std::vector<std::uint8_t> header(4);
    // The marker fills the payload's first four bytes, stored little-endian.
    ea::StoreLE32(header.data(), marker);
    if (marker == ea::kGSTR)
        header.insert(header.end(), {0, 0, 0, 1});
    header.insert(header.end(), {0x82, 0x01, 0x01, 0x84, 0x02, 0x56, 0x22, 0xA0, 0x01, 0x0A, 0xFF, 0x00});

    std::vector<EaChunk> stream{{ea::kSCHl, header}};
    std::vector<std::uint8_t> count(4);
    // Storing the swapped count little-endian leaves it big-endian: 3 chunks give 00 00 00 03.
    ea::StoreLE32(count.data(), ea::ByteSwap32(static_cast<std::uint32_t>(dataChunks)));
    stream.push_back({ea::kSCCl, count});
    for (std::size_t i = 0; i < dataChunks; ++i) {
        // Sizes run from 20 to 42 and include odd ones: chunk 0 is 20 bytes, chunk 1 is 27, chunk
        // 3 is 41.
        std::vector<std::uint8_t> data(20 + (i * 7) % 23);
        for (std::size_t j = 0; j < data.size(); ++j)
            data[j] = static_cast<std::uint8_t>(0xA0 + i * 5 + j);
        stream.push_back({ea::kSCDl, data});
    }
    stream.push_back({ea::kSCEl, {}});
    return stream;
}

std::vector<std::uint8_t> ExpectedMovie(const ea::MovieHeader& header, const std::vector<Frame>& frames,
                                        const std::vector<EaChunk>& audio)
{
    // The header chunk opens the movie, ahead of every frame and audio chunk.
    const auto mvhd = header.ToChunk();
    std::vector<std::uint8_t> movie(mvhd.begin(), mvhd.end());
    const auto append = [&](const EaChunk& c) {
        const auto b = ChunkBytes(c);
        movie.insert(movie.end(), b.begin(), b.end());
    };
    std::size_t nextAudio = 0;
    // With audio, "SCHl" comes before the first frame. For 2 frames and the chunks SCHl SCCl SCDl
    // SCEl, the order is MVhd SCHl MV0K SCCl MV0F SCDl SCEl.
    if (!audio.empty())
        append(audio[nextAudio++]);
    for (const Frame& f : frames) {
        append({f.Key ? ea::kMV0K : ea::kMV0F, f.Data});
        if (nextAudio < audio.size())
            append(audio[nextAudio++]);
    }
    // Audio chunks beyond one per frame follow the last frame in order.
    while (nextAudio < audio.size())
        append(audio[nextAudio++]);
    return movie;
}

std::string ChunkIds(const std::vector<EaChunk>& chunks)
{
    std::string ids;
    for (const EaChunk& c : chunks) {
        // Ids are separated by single spaces, with none leading or trailing.
        if (!ids.empty())
            ids += ' ';
        ids += ea::FourCCText(c.Id).data();
    }
    return ids;
}

} // namespace eatest
