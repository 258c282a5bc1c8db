/*
 * Turns each step of a cleanup run into one line of JSON text and hands it to the sink given at
 * construction. Write joins the object from pieces, Quote escapes the texts in it, and List builds
 * arrays in the same way for use as extra values.
 */
#include "broker/worker/CleanupEvents.h"

#include <cstdio>

namespace np::broker::worker {

std::string CCleanupEvents::Quote(const std::string& text) {
    std::string out = "\"";
    // Reading as unsigned char keeps bytes from 0x80 up out of the control range below, so UTF-8
    // text passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string CCleanupEvents::List(const std::vector<std::string>& items, bool& truncated) {
    constexpr std::size_t kMax = 200;
    // Set on both outcomes: 200 items give false, 201 give true.
    truncated = items.size() > kMax;
    std::string out = "[";
    for (std::size_t i = 0; i < items.size() && i < kMax; ++i) {
        if (i > 0) {
            out += ",";
        }
        out += Quote(items[i]);
    }
    return out + "]";
}

void CCleanupEvents::Write(const std::string& phase, const std::string& action, const std::string& target,
                           const std::string& status, const std::string& detail,
                           const std::vector<TEventExtra>& extras) {
    std::string line = "{\"pass\":" + std::to_string(m_pass) + ",\"phase\":" + Quote(phase) +
                       ",\"action\":" + Quote(action) + ",\"target\":" + Quote(target) +
                       ",\"status\":" + Quote(status) + ",\"detail\":" + Quote(detail);
    for (const auto& e : extras) {
        // Only the key is quoted; the value goes in raw, so it must already be valid JSON.
        line += "," + Quote(e.key) + ":" + e.json;
    }
    line += "}";
    // An empty std::function would throw when called, so without a sink the line is dropped.
    if (m_sink) {
        m_sink(line);
    }
}

}  // namespace np::broker::worker
