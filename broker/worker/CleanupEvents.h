// The cleanup's event stream: one JSON object per line on standard output (and in the log file
// when one is configured), with the run counters beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace np::broker::worker {

struct TEventExtra {
    std::string key;
    std::string json;  // an already encoded JSON value
};

class CCleanupEvents {
public:
    using Sink = std::function<void(const std::string& line)>;
    explicit CCleanupEvents(Sink sink) : m_sink(std::move(sink)) {}

    void Write(const std::string& phase, const std::string& action, const std::string& target,
               const std::string& status, const std::string& detail,
               const std::vector<TEventExtra>& extras = {});

    void SetPass(int pass) { m_pass = pass; }
    void ResetCounters() { detected = changed = failures = 0; }

    int detected = 0;
    int changed = 0;
    int failures = 0;

    // JSON string literal of a text.
    static std::string Quote(const std::string& text);
    // A JSON list of texts, cut to 200 items (the caller adds "truncated" when cut).
    static std::string List(const std::vector<std::string>& items, bool& truncated);

private:
    Sink m_sink;
    int m_pass = 0;
};

}  // namespace np::broker::worker
