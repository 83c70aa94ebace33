// Opening files that are read, never written: only regular files. A FIFO
// in place of a settings file or a photo would block the open (and every
// read) until some writer came along; a device could never end. Both are
// treated as files that cannot be read.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// A descriptor (close-on-exec, blocking reads) of the regular file at
// `path`, or -1 with the reason in `reason`. The open itself never blocks.
int OpenRegularFile(const std::string& path, std::string& reason);

// Reads the first `cap` bytes of a regular file. False, with `content`
// empty, when the file is missing, is not a regular file or cannot be read.
// `truncated` (when given) tells whether the file holds more than `cap`.
bool ReadRegularFile(const std::string& path, std::size_t cap, std::string& content, bool* truncated = nullptr);

}  // namespace velmora
