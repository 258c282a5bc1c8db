// Open descriptors of the broker's processes (files, pipes, standard streams) and the kind of a
// path, for callers that must stay free of the operating system's headers.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system/SysResult.h"

namespace np::sys {

// Writes all bytes, retrying interrupted writes; the error text on failure ("short write" when the
// descriptor takes no more).
TStatus WriteFully(int fd, const void* data, std::size_t size);
// Everything readable from the descriptor's current offset to its end.
TResult<std::string> ReadToEnd(int fd);
// Flushes the file to the disk.
TStatus SyncFile(int fd);
// Moves the descriptor's offset back to the start.
TStatus Rewind(int fd);

// Whether standard error is open (a process started with it closed must not write into whatever
// file takes its number).
bool StandardErrorIsOpen();
// A closed output pipe becomes a write error to report instead of ending the process.
void IgnoreBrokenPipe();

// What a path names, following links; fails with the system's error text when it cannot be looked at.
enum class EPathKind { Directory, Other };
TResult<EPathKind> PathKind(const std::string& path);
// The process's working folder.
TResult<std::string> WorkingDirectory();

}  // namespace np::sys
