#pragma once
// What the conversion tests share: the debug lines written while a step runs and the files' contents
// (pictures are compared with the kit's ink similarity).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "kit/render/tests/InkSimilarity.h"

namespace np_test {

template <class F>
std::string DebugLinesOf(const std::filesystem::path& logFile, F&& step) {
    std::filesystem::remove(logFile);
    SetKitDebugLogOn(true);
    np::SetDebugOutputSink(np::DebugSink::File, logFile.string());
    step();
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    SetKitDebugLogOn(false);
    std::ifstream in(logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::size_t CountOf(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace np_test
