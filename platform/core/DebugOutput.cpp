/*
 * Turns debug strings into UTF-8 and writes them to one process-wide sink. Both output calls
 * return at once on null or empty text and otherwise meet in Emit, which settles the sink on first
 * use and writes while holding the state's lock. SetDebugOutputSink marks the choice as made under
 * that same lock, so the environment is not consulted after it.
 */
#include "platform/core/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/CodePage.h"
#include "platform/core/Environment.h"

namespace {

struct SinkState {
    std::mutex lock;
    bool chosen = false;
    np::DebugSink sink = np::DebugSink::Stderr;
    std::string path;
};

// Allocated once and never deleted, so a message logged by a static destructor at exit still finds
// a live lock.
SinkState& State() {
    static SinkState* state = new SinkState;
    return *state;
}

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped; an
        // error other than EINTR drops the rest.
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void Emit(const std::string& utf8) {
    SinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.chosen) {
        // Set before the lookup, so the variable is read at most once.
        s.chosen = true;
        std::optional<std::string> value = np::GetEnv("NP_DEBUG_OUTPUT");
        const char* env = value ? value->c_str() : nullptr;
        if (!env || !*env || std::strcmp(env, "stderr") == 0) {
            s.sink = np::DebugSink::Stderr;
        } else if (std::strcmp(env, "none") == 0) {
            s.sink = np::DebugSink::None;
        } else {
            s.sink = np::DebugSink::File;
            s.path = env;
        }
    }
    switch (s.sink) {
        case np::DebugSink::None:
            return;
        case np::DebugSink::Stderr:
            WriteAll(STDERR_FILENO, utf8);
            return;
        case np::DebugSink::File: {
            // Opened afresh for each message, so a log file removed in between is created again.
            int fd = open(s.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0)
                return;
            WriteAll(fd, utf8);
            close(fd);
            return;
        }
    }
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (!text || !*text)
        return;
    Emit(np::Utf8FromWide(text));
}

void OutputDebugStringA(LPCSTR text) {
    if (!text || !*text)
        return;
    Emit(np::Utf8FromWide(np::WideFromAnsi(text)));
}

namespace np {

void SetDebugOutputSink(DebugSink sink, const std::string& path) {
    SinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.chosen = true;
    s.sink = sink;
    s.path = path;
}

}  // namespace np
