// The RIFF chunk writer shared by the AVI and WAV outputs.
#include "writers/RiffChunk.h"

#include "riff/Chunk.h"

#include <array>

namespace spoolcat {

namespace {

void WriteHead(File& file, FourCC id, std::uint32_t size)
{
    file.Write(ea::riff::ToBytes(ea::riff::ChunkHead{id, size}));
}

// Chunks start at even offsets: the file starts with one, and a pad byte follows an odd payload.
void WritePadAfter(File& file, std::int64_t end)
{
    const auto position = static_cast<std::uint64_t>(end);
    if (ea::riff::PaddedSize(position) != position) {
        constexpr std::array<std::uint8_t, 1> pad{0};
        file.Write(pad);
    }
}

} // namespace

void TRIFFChunk::Start(File& file, FourCC id)
{
    ChunkID = id;
    StartPos = file.Position();
    WriteHead(file, ChunkID, ZeroSize);
}

void TRIFFChunk::Finish(File& file)
{
    const std::int64_t end = file.Position();
    std::array<std::uint8_t, 4> size{};
    ea::StoreLE32(size.data(), static_cast<std::uint32_t>(end - (StartPos + static_cast<std::int64_t>(ea::riff::ChunkHead::kBytes))));
    file.Seek(StartPos + 4);
    file.Write(size);
    file.Seek(end);
    WritePadAfter(file, end);
}

void TRIFFList::StartAs(File& file, FourCC listType, FourCC id)
{
    ChunkID = id;
    StartPos = file.Position();
    file.Write(ea::riff::ToBytes(ea::riff::ListHead{id, ZeroSize, listType}));
}

void TRIFFList::StartRiff(File& file, FourCC formType)
{
    StartAs(file, formType, ea::riff::kRIFF);
}

void TRIFFList::StartList(File& file, FourCC listType)
{
    StartAs(file, listType, ea::riff::kLIST);
}

void WriteChunk(File& file, FourCC id, std::span<const std::uint8_t> payload)
{
    WriteHead(file, id, static_cast<std::uint32_t>(payload.size()));
    file.Write(payload);
    WritePadAfter(file, file.Position());
}

} // namespace spoolcat
