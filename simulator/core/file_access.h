#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reading and writing whole files for the project file. Reading never blocks
// on something that is not a plain file (a FIFO, a device); writing never
// leaves a cut file behind where that can be avoided, and still succeeds
// where only the file itself can be written.
namespace file_access {

// Why a read or write failed: an errno value, or this one (the path names a
// folder, a FIFO, a device or a socket).
inline constexpr int kNotARegularFile = -1;

// Opens a regular file for reading; a FIFO or a device is refused before it
// is opened, so nothing blocks. Null, with `error`, when that fails; else
// the file with its size.
std::FILE* openForReading(const std::string& path, std::uint64_t& size, int& error);

// Makes `bytes` the whole content of the file at `path` (a symbolic link is
// followed, so the link stays). 0, or why it failed.
//
// The bytes go to a temporary file beside the target, which is flushed and
// renamed over it: a full disk or a crash never leaves a cut file. Where no
// temporary file can be made or filled there (a folder the process may not
// write, a nearly full disk, a name at the length limit), an existing file
// is written in place instead, after the room it grows by has been
// reserved, so that it is either written whole or left as it was. A file
// with other hard links or another owner is always written in place, which
// keeps both. An existing file that may not be written is never replaced.
int writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace file_access
