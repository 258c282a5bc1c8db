#pragma once

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kit::dwg::test {

// A minimal reader of ASCII DXF group pairs, used only to take expected values from the DXF
// twin of a drawing (saved by the same CAD program) without depending on our own DXF reader.
struct DxfPair {
    int code = 0;
    std::string value;
};

inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

inline std::vector<DxfPair> readDxfPairs(const std::string& path) {
    std::vector<DxfPair> pairs;
    std::ifstream f(path, std::ios::binary);
    std::string code, value;
    while (std::getline(f, code) && std::getline(f, value)) {
        DxfPair p;
        try {
            p.code = std::stoi(trimmed(code));
        } catch (...) {
            break;
        }
        p.value = trimmed(value);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

// HEADER variables: "$NAME" -> its group pairs.
inline std::map<std::string, std::vector<DxfPair>> dxfHeader(const std::vector<DxfPair>& pairs) {
    std::map<std::string, std::vector<DxfPair>> out;
    bool inHeader = false;
    std::string current;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const DxfPair& p = pairs[i];
        if (p.code == 0) {
            if (inHeader && p.value == "ENDSEC")
                break;
            continue;
        }
        if (p.code == 2 && p.value == "HEADER") {
            inHeader = true;
            continue;
        }
        if (!inHeader)
            continue;
        if (p.code == 9) {
            current = p.value;
            continue;
        }
        if (!current.empty())
            out[current].push_back(p);
    }
    return out;
}

}  // namespace kit::dwg::test
