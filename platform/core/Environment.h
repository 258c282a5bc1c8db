// The process environment, read and changed under one lock. The C library's getenv and setenv
// may not run at the same time (setenv can move the table a reader is walking), while the
// Windows environment calls are safe from any thread; the platform's own reads and writes go
// through these helpers, and other code should too.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace np {

// The value of a variable (UTF-8), or nullopt when it is not set.
std::optional<std::string> GetEnv(const char* name);
// Sets the variable, or removes it for nullopt; false (errno set) on failure.
bool SetEnv(const char* name, const std::optional<std::string>& value);
// Every "NAME=value" entry, copied.
std::vector<std::string> EnvironmentEntries();

}  // namespace np
