// Reading an AVI file as a RIFF tree: the header of its first video stream, the "movi" lists with
// the frames of that stream (the first "RIFF" part's and those of the OpenDML "AVIX" parts after
// it), and the index with their key-frame marks: the OpenDML standard indexes where the stream has
// a super index, "idx1" otherwise. Every chunk is checked against the list it sits in, so no read
// ever leaves the file or loses alignment.
#pragma once

#include "ea/Container.h"
#include "io/File.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace moviemux {

// A byte range of the file: [Begin, End).
struct FileRange {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
};

// The first stream of the header list whose "strh" type is "vids".
struct AviVideoStream {
    // Handler, rate, scale, length, buffer size, frame edges. The length is the "dmlh" total of
    // the "odml" list where that is there and not 0: "strh" may count the first part's frames only.
    ea::MovieHeader Header;
    ea::FourCC FrameTag = 0; // "NNdc", NN the stream's number
    // The 16-byte entries in use of the stream's "indx" chunk when that is a super index (an
    // index of standard indexes), cut to what the chunk holds; nothing when there are none.
    std::optional<FileRange> SuperIndex;
};

struct AviLayout {
    AviVideoStream Video;
    FileRange Movi;          // the chunks of the first part's "movi" list, after its list type
    std::uint64_t NextPart;  // where an "AVIX" part may follow the first part
    FileRange Index;         // the whole 16-byte entries of the super index, or else of "idx1"
    bool OpenDmlIndex;       // Index is the super index
};

// The first video stream's header, or nothing when the file is no AVI with a video stream.
std::optional<AviVideoStream> ReadVideoStream(ea::io::File& avi);

// The video stream, the first "movi" list and the index; throws MuxError when one is missing
// ("idx1" is not needed where the video stream has a super index).
AviLayout LocateAviLayout(ea::io::File& avi);

// Walks the "movi" lists to the frames of the video stream, in order. "LIST" "rec " groups are
// entered; every other chunk (other streams, "JUNK", "ix00" indexes, other lists) is stepped over.
//
// After the first "RIFF" part, each "RIFF" "AVIX" part that follows it is walked the same way.
// The walk ends at the end of the file, or at anything after a part that does not start with
// "RIFF" or is a "RIFF" of another form (padding, another file appended), which is left unread as
// before there were parts. A part must be whole: a "RIFF" head cut by the end of the file, an
// "AVIX" part running past it or one without a "movi" list throws MuxError, as a cut first
// "movi" list does, so no frame is ever left out without a word.
class MoviWalker {
public:
    MoviWalker(ea::io::File& avi, const AviLayout& layout);

    // Moves to the next frame and leaves the input at its first byte; false after the last.
    bool NextFrame(std::uint32_t& frameSize);

private:
    // Moves to the "movi" list of the part at nextPart_; false when no "AVIX" part starts there.
    bool EnterNextPart();

    ea::io::File& avi_;
    ea::FourCC frameTag_;
    std::uint64_t position_;
    std::uint64_t moviEnd_;
    std::uint64_t nextPart_;
    std::optional<FileRange> record_; // the "rec " list being walked
    std::uint64_t afterRecord_ = 0;
};

// Reads the index alongside the walk: the k-th entry of the video stream marks the k-th frame,
// so chunks without an entry cannot shift the marks. With "idx1" the entries are those with the
// stream's chunk id and a key frame has flag 0x10. With a super index the entries are those of
// the standard indexes it points to, in its order, and a key frame has bit 31 of its size clear.
//
// A damaged index costs marks, never frames, as a short "idx1" does: the marks end (the frames
// after are no key frames) at the first super index entry that points outside the file, at no
// standard index of the video stream, or before the end of the standard index before it. Standard
// indexes so go through the file forwards only, and every count is cut to what its chunk holds.
class KeyFrameIndex {
public:
    KeyFrameIndex(const std::filesystem::path& aviName, const AviLayout& layout);

    // Whether the next frame is a key frame; false once the index has no more video entries.
    bool NextFrameIsKey();

private:
    bool NextIdx1Mark();
    bool NextStandardIndexMark();
    // Moves index_ to the entries of the next standard index; false when the marks end.
    bool OpenNextStandardIndex();

    ea::io::File index_; // "idx1", or the standard index being read
    ea::FourCC frameTag_;
    std::uint64_t end_; // of the "idx1" entries
    // The super index, read through a handle of its own so that each handle moves forwards.
    std::optional<ea::io::File> superIndex_;
    std::uint64_t superEnd_ = 0;
    std::uint64_t entriesLeft_ = 0;  // in the standard index being read
    std::uint64_t standardEnd_ = 0; // where that standard index ends
};

} // namespace moviemux
