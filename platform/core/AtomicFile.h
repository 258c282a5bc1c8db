// Whole-file updates that never leave a half-written file and lose nothing to a concurrent
// writer: the new content goes to a temporary file beside the target, written in full, and
// then renamed over it; an update holds an exclusive lock (on a companion ".<name>.lock" file
// beside the target) for its read-modify-write, so updates from several threads or processes
// apply one after the other.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace np {

// Reads the file; nullopt when it does not exist or cannot be read (errno tells).
std::optional<std::string> ReadWholeFile(const std::string& path);
// Replaces the file's content atomically (creating missing parent folders): readers see the old
// or the new content, never a mix, even when the writer crashes. durable also flushes file and
// folder to the disk before returning (survives a power cut; costs milliseconds). Returns false
// with errno set on failure.
bool WriteFileAtomic(const std::string& path, const std::string& content, bool durable = false);
// Under the file's update lock: reads the current content (nullopt when missing), asks update
// for the new one (nullopt keeps the file as it is), and writes that atomically. Returns false
// with errno set when the file could not be locked or written.
bool UpdateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& update,
    bool durable = false);

// Creates or replaces the file with content, never writing through a link that stands at path
// (a link there is an error). Returns false with errno set on failure.
bool WriteFileNoFollow(const std::string& path, const void* data, std::size_t size);

// A secret of this user (a password file): read only from a regular file that the effective user owns,
// never through a link; rights wider than the owner's are taken back first. nullopt when missing or
// not such a file.
std::optional<std::string> ReadPrivateFile(const std::string& path);
// Writes a secret with owner-only rights from the start (a temporary file beside it renamed over it),
// so it is never readable by others, not even for a moment. Returns false with errno set on failure.
bool WritePrivateFile(const std::string& path, const std::string& content);

}  // namespace np
