// Words for the decoder's statuses.
#include "codec/vp6/Status.h"

namespace vp6 {

std::string_view Describe(Status s) noexcept
{
    // Only a value outside the enumerators, such as one cast from an integer, gets past the
    // switch.
    switch (s) {
    case Status::Decoded: return "decoded";
    // Concealed and Damaged both mean the data ended early; they differ in whether an earlier
    // picture could fill the rest.
    case Status::Concealed: return "the frame's data ends early; the rest of the picture is concealed";
    case Status::Truncated: return "the frame is too short for its header";
    case Status::BadVersion: return "the key frame's VP6 version is not one the format has";
    case Status::Unsupported: return "the frame uses a feature this decoder does not have";
    case Status::BadSize: return "the key frame's picture size is zero or too large";
    case Status::NoKeyFrame: return "an inter frame comes before any key frame";
    case Status::Damaged: return "the frame's data ends early and no earlier picture can conceal it";
    }
    return "unknown status";
}

} // namespace vp6
