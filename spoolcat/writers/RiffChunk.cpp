// The RIFF chunk writer shared by the AVI and WAV outputs.
#include "writers/RiffChunk.h"

#include <array>

namespace spoolcat {

namespace {

void WriteHead(File& file, FourCC id, std::uint32_t size)
{
    std::array<std::uint8_t, 8> head{};
    ea::ChunkHeader{id, size}.Store(head.data());
    file.Write(head);
}

void WritePadAfter(File& file, std::int64_t end)
{
    if ((end & 1) != 0) {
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
    ea::StoreLE32(size.data(), static_cast<std::uint32_t>(end - (StartPos + 8)));
    file.Seek(StartPos + 4);
    file.Write(size);
    file.Seek(end);
    WritePadAfter(file, end);
}

void TRIFFList::StartAs(File& file, FourCC listType, FourCC id)
{
    Start(file, id);
    std::array<std::uint8_t, 4> type{};
    ea::StoreLE32(type.data(), listType);
    file.Write(type);
}

void TRIFFList::StartRiff(File& file, FourCC formType)
{
    StartAs(file, formType, ea::MakeFourCC("RIFF"));
}

void TRIFFList::StartList(File& file, FourCC listType)
{
    StartAs(file, listType, ea::MakeFourCC("LIST"));
}

void WriteChunk(File& file, FourCC id, std::span<const std::uint8_t> payload)
{
    WriteHead(file, id, static_cast<std::uint32_t>(payload.size()));
    file.Write(payload);
    WritePadAfter(file, file.Position());
}

} // namespace spoolcat
