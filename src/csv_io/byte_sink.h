// The receiving end of a file's bytes while they are being made: the save streams its
// bytes through one of these straight into the file, a chunk at a time.
#pragma once
#include <functional>
#include <string_view>

namespace mireldon {

// Takes the next chunk; false when it could not be written, and the writing then stops
// (the receiver keeps the reason).
using ByteSink = std::function<bool(std::string_view chunk)>;

}  // namespace mireldon
