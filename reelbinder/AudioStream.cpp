// The EA audio stream file that goes into a movie, read chunk by chunk.
#include "AudioStream.h"

#include "MovieMux.h"
#include "MuxFiles.h"

#include <array>

namespace moviemux {

namespace {

// The head plus the 8 payload bytes that carry the audio header marker.
constexpr std::uint32_t kMinHeaderChunkBytes = 16;

} // namespace

AudioStream::AudioStream(const std::filesystem::path& name) : file_(OpenInput(name)), size_(SizeOf(file_))
{
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    if (size_ < head.size())
        throw MuxError("Wrong sound data!");
    file_.ReadExact(head);
    const ea::ChunkHeader schl = ea::ChunkHeader::Load(head.data());
    if (schl.id != ea::kSCHl || schl.size < kMinHeaderChunkBytes || schl.size > size_)
        throw MuxError("Wrong sound data!");
    headerSize_ = schl.size;
    file_.Seek(0);
}

void AudioStream::CopyHeader(ea::io::AtomicOutputFile& movie)
{
    file_.Seek(0);
    movie.CopyFrom(file_, headerSize_);
}

bool AudioStream::CopyNextChunk(ea::io::AtomicOutputFile& movie)
{
    if (ended_)
        return false;
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    const std::uint64_t start = Position();
    if (size_ - start < head.size()) {
        ended_ = true;
        return false;
    }
    file_.ReadExact(head);
    const ea::ChunkHeader chunk = ea::ChunkHeader::Load(head.data());
    if (chunk.size < head.size() || chunk.size > size_ - start) {
        ended_ = true;
        return false;
    }
    movie.Write(head);
    movie.CopyFrom(file_, chunk.size - head.size());
    return true;
}

} // namespace moviemux
