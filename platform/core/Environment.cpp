/*
 * Guards the C library's environment with one reader-writer lock: reads share it, SetEnv holds it
 * alone. Results are copied into strings before the lock is released, because a later setenv may
 * overwrite or move what getenv pointed to.
 */
#include "platform/core/Environment.h"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

extern char** environ;

namespace np {

namespace {

std::shared_mutex& Lock() {
    // Never deleted, so it can still be locked during exit.
    static auto* lock = new std::shared_mutex;
    return *lock;
}

}  // namespace

std::optional<std::string> GetEnv(const char* name) {
    std::shared_lock<std::shared_mutex> guard(Lock());
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v)
        return std::nullopt;
    return std::string(v);
}

bool SetEnv(const char* name, const std::optional<std::string>& value) {
    std::unique_lock<std::shared_mutex> guard(Lock());
    return (value ? setenv(name, value->c_str(), 1) : unsetenv(name)) == 0;
}

std::vector<std::string> EnvironmentEntries() {
    std::shared_lock<std::shared_mutex> guard(Lock());
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        entries.emplace_back(*e);
    return entries;
}

}  // namespace np
