// The EA audio stream file that goes into a movie, read chunk by chunk.
#include "AudioStream.h"

#include "MovieMux.h"

#include <array>

namespace moviemux {

namespace {

// The head plus the 8 payload bytes that carry the audio header marker.
constexpr std::uint32_t kMinHeaderChunkBytes = 16;

} // namespace

AudioStream::AudioStream(const std::filesystem::path& name) : file_(name)
{
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    if (file_.Size() < head.size())
        throw MuxError("Wrong sound data!");
    file_.Read(head);
    const ea::ChunkHeader schl = ea::ChunkHeader::Load(head.data());
    if (schl.id != ea::kSCHl || schl.size < kMinHeaderChunkBytes || schl.size > file_.Size())
        throw MuxError("Wrong sound data!");
    headerSize_ = schl.size;
    file_.Seek(0);
}

void AudioStream::CopyHeader(TempOutputFile& movie)
{
    file_.Seek(0);
    movie.CopyFrom(file_, headerSize_);
}

bool AudioStream::CopyNextChunk(TempOutputFile& movie)
{
    if (ended_)
        return false;
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    if (file_.Size() - file_.Position() < head.size()) {
        ended_ = true;
        return false;
    }
    const std::uint64_t start = file_.Position();
    file_.Read(head);
    const ea::ChunkHeader chunk = ea::ChunkHeader::Load(head.data());
    if (chunk.size < head.size() || chunk.size > file_.Size() - start) {
        ended_ = true;
        return false;
    }
    movie.Write(head);
    movie.CopyFrom(file_, chunk.size - head.size());
    return true;
}

} // namespace moviemux
