#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/safe_replace.h"

// Reading and writing whole files for the project file. Reading never blocks
// on something that is not a plain file (a FIFO, a device); writing never
// leaves a cut file behind where that can be avoided, and still succeeds
// where only the file itself can be written.
namespace file_access {

// Why a read or write failed: an errno value, or one of these.
// The path names a folder, a FIFO, a device or a socket.
inline constexpr int kNotARegularFile = platform::kNotARegularFile;
// Written in place, begun and not finished: the file on disk is neither
// the old project nor the new one.
inline constexpr int kWrittenInPart = -2;

// Opens a regular file for reading; a FIFO or a device is refused before it
// is opened, so nothing blocks. Null, with `error`, when that fails; else
// the file with its size.
std::FILE* openForReading(const std::string& path, std::uint64_t& size, int& error);

// Makes `pieces`, one after the other, the whole content of the file at
// `path`, through platform::replaceFile (links followed, atomic where it
// can be, in place where only the file itself can be written, never a
// special file or one its owner made read-only). 0, or why it failed.
int writeWhole(const std::string& path, std::span<const std::string_view> pieces);

}  // namespace file_access
