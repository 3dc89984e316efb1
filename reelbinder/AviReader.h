// Reading an AVI file as a RIFF tree: the header of its first video stream, the "movi" list with
// the frames of that stream, and the "idx1" index with their key-frame marks. Every chunk is
// checked against the list it sits in, so no read ever leaves the file or loses alignment.
#pragma once

#include "InputFile.h"
#include "ea/Container.h"

#include <cstdint>
#include <optional>

namespace moviemux {

// The first stream of the header list whose "strh" type is "vids".
struct AviVideoStream {
    ea::MovieHeader Header;  // handler, rate, scale, length, buffer size, frame edges
    ea::FourCC FrameTag = 0; // "NNdc", NN the stream's number
};

// A byte range of the file: [Begin, End).
struct FileRange {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
};

struct AviLayout {
    AviVideoStream Video;
    FileRange Movi;  // the chunks of the "movi" list, after its list type
    FileRange Index; // the whole 16-byte entries of "idx1"
};

// The first video stream's header, or nothing when the file is no AVI with a video stream.
std::optional<AviVideoStream> ReadVideoStream(InputFile& avi);

// The video stream, the "movi" list and the index; throws MuxError when one of them is missing.
AviLayout LocateAviLayout(InputFile& avi);

// Walks the "movi" list to the frames of the video stream, in order. "LIST" "rec " groups are
// entered; every other chunk (other streams, "JUNK", "ix00" indexes, other lists) is stepped over.
class MoviWalker {
public:
    MoviWalker(InputFile& avi, const AviLayout& layout);

    // Moves to the next frame and leaves the input at its first byte; false after the last.
    bool NextFrame(std::uint32_t& frameSize);

private:
    InputFile& avi_;
    ea::FourCC frameTag_;
    std::uint64_t position_;
    std::uint64_t moviEnd_;
    std::optional<FileRange> record_; // the "rec " list being walked
    std::uint64_t afterRecord_ = 0;
};

// Reads the index alongside the walk: the k-th entry of the video stream marks the k-th frame,
// so chunks without an entry cannot shift the marks.
class KeyFrameIndex {
public:
    KeyFrameIndex(const std::filesystem::path& aviName, const AviLayout& layout);

    // Whether the next frame is a key frame; false once the index has no more video entries.
    bool NextFrameIsKey();

private:
    InputFile index_;
    ea::FourCC frameTag_;
    std::uint64_t end_;
};

} // namespace moviemux
