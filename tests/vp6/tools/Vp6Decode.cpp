// vp6-decode: decodes the VP6 video of an EA movie to a YUV4MPEG2 file, every frame in the order
// of the file (the ones after the audio's end included), upright, at the movie header's size and
// frame rate. "-" as the output writes to standard output.
// Usage: vp6-decode movie.vp6 out.y4m
#include "codec/vp6/Decoder.h"
#include "ea/Container.h"
#include "io/AtomicOutputFile.h"
#include "io/File.h"
#include "video/Y4mWriter.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tallies one run for main: Frames counts the MV0K and MV0F chunks handed to the decoder, Written
// counts the pictures the writer got, and Damaged is set by every warning, so any warning makes
// the exit status 1.
struct Outcome {
    std::size_t Frames = 0;
    std::size_t Written = 0;
    bool Damaged = false;
};

// Describes the decoder's current picture, planes 0 to 2, as rows for the writer; it reads the
// decoder's views as they are now, so it is called right after a Decode that gave a picture.
std::array<ea::video::PlaneRows, 3> Rows(const vp6::Decoder& decoder)
{
    std::array<ea::video::PlaneRows, 3> rows{};
    for (int i = 0; i < 3; ++i) {
        const vp6::PlaneView v = decoder.View(i);
        rows[static_cast<std::size_t>(i)] = {v.Top, v.Stride, v.Width, v.Height};
    }
    return rows;
}

// Walks the movie's chunks: the movie header, then every video frame into the decoder.
Outcome Decode(ea::io::File& in, const ea::video::ByteSink& sink, const std::string& name)
{
    Outcome outcome;
    vp6::Decoder decoder;
    std::optional<ea::MovieHeader> movie;
    std::unique_ptr<ea::video::Y4mWriter> writer;
    std::vector<std::uint8_t> payload;
    const std::int64_t size = in.Size();
    std::int64_t at = 0;
    // Stops once fewer bytes remain than a chunk header needs, so a short tail is ignored without
    // a warning.
    while (at + static_cast<std::int64_t>(ea::ChunkHeader::kBytes) <= size) {
        std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
        in.ReadAt(at, head);
        const ea::ChunkHeader chunk = ea::ChunkHeader::Load(head.data());
        // A chunk's size counts its own header, so a size below the header's, or an id of zero,
        // ends the walk quietly and is not counted as damage.
        if (chunk.size < ea::ChunkHeader::kBytes || chunk.id == 0)
            break;
        if (at + chunk.size > size) {
            std::cerr << "vp6-decode: warning: '" << name << "' ends inside a chunk\n";
            outcome.Damaged = true;
            break;
        }
        // Only frames and the movie header are read; every other chunk is stepped over by its
        // size.
        const bool frame = chunk.id == ea::kMV0K || chunk.id == ea::kMV0F;
        if (frame || chunk.id == ea::kMVhd) {
            payload.resize(chunk.size - ea::ChunkHeader::kBytes);
            in.ReadExact(payload);
        }
        // A movie header too short for its fields is ignored, and the defaults below then stand.
        if (chunk.id == ea::kMVhd && payload.size() >= ea::MovieHeader::kPayloadBytes) {
            movie = ea::MovieHeader::LoadPayload(payload.data());
        } else if (frame) {
            ++outcome.Frames;
            const vp6::Status status = decoder.Decode(payload);
            // A status other than Decoded is warned about, but its picture is still written when
            // HasPicture says there is one.
            if (status != vp6::Status::Decoded) {
                std::cerr << "vp6-decode: warning: frame " << outcome.Frames << ": " << vp6::Describe(status) << '\n';
                outcome.Damaged = true;
            }
            if (vp6::HasPicture(status)) {
                if (!writer) {
                    // Without a usable header the stream is the coded size at 25 frames per
                    // second; a header rate or scale of zero keeps that rate.
                    ea::video::Y4mFormat format{decoder.Width(), decoder.Height(), 25, 1};
                    if (movie) {
                        // The movie's size crops the coded picture where it is smaller, as players do.
                        if (movie->FrameWidth > 0 && movie->FrameWidth <= decoder.Width())
                            format.Width = movie->FrameWidth;
                        if (movie->FrameHeight > 0 && movie->FrameHeight <= decoder.Height())
                            format.Height = movie->FrameHeight;
                        if (movie->FrameRate != 0 && movie->FrameScale != 0) {
                            format.RateNumerator = movie->FrameRate;
                            format.RateDenominator = movie->FrameScale;
                        }
                    }
                    writer = std::make_unique<ea::video::Y4mWriter>(sink, format);
                } else if (decoder.SizeChanged()) {
                    std::cerr << "vp6-decode: warning: the picture size changes at frame " << outcome.Frames
                              << "; the rest is left out\n";
                    outcome.Damaged = true;
                    break;
                }
                writer->WriteFrame(Rows(decoder));
                ++outcome.Written;
            }
        }
        // Chunks are padded to an even length: a chunk of size 21 moves the walk 22 bytes on.
        at += chunk.size + (chunk.size & 1);
    }
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: vp6-decode movie.vp6 out.y4m   (\"-\" writes to standard output)\n";
        return 2;
    }
    const std::string inName = argv[1];
    const std::string outName = argv[2];
    try {
        ea::io::File in = ea::io::File::OpenRead(inName);
        Outcome outcome;
        if (outName == "-") {
            // A short write throws, and the handler below turns it into exit status 1.
            const ea::video::ByteSink sink = [](std::span<const std::uint8_t> bytes) {
                if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
                    throw std::runtime_error("cannot write to standard output");
            };
            outcome = Decode(in, sink, inName);
            if (std::fflush(stdout) != 0)
                throw std::runtime_error("cannot write to standard output");
        } else {
            ea::io::AtomicOutputFile out(outName);
            outcome = Decode(in, [&out](std::span<const std::uint8_t> bytes) { out.Write(bytes); }, inName);
            // Commit is reached only after at least one picture; the standard-output path has no
            // such check and reports an empty run through the status below.
            if (outcome.Written == 0) {
                std::cerr << "vp6-decode: no picture in '" << inName << "'\n";
                return 1;
            }
            out.Commit();
        }
        std::cerr << outcome.Written << " of " << outcome.Frames << " frames written\n";
        // Usage errors return 2; any damage, or no picture at all, returns 1.
        return outcome.Damaged || outcome.Written == 0 ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "vp6-decode: " << e.what() << '\n';
        return 1;
    }
}
