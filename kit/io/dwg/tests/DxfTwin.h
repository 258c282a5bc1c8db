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

namespace kit::dwg::test {

// Entries of one DXF section ("CLASSES", "TABLES", "ENTITIES", ...): each starts at its group 0.
inline std::vector<std::vector<DxfPair>> dxfSectionRecords(const std::vector<DxfPair>& pairs,
                                                           const std::string& section) {
    std::vector<std::vector<DxfPair>> out;
    bool inSection = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const DxfPair& p = pairs[i];
        if (!inSection) {
            if (p.code == 2 && p.value == section && i > 0 && pairs[i - 1].code == 0 &&
                pairs[i - 1].value == "SECTION") {
                inSection = true;
            }
            continue;
        }
        if (p.code == 0 && p.value == "ENDSEC")
            break;
        if (p.code == 0)
            out.emplace_back();
        if (!out.empty())
            out.back().push_back(p);
    }
    return out;
}

inline std::string dxfValue(const std::vector<DxfPair>& record, int code) {
    for (const auto& p : record) {
        if (p.code == code)
            return p.value;
    }
    return {};
}

}  // namespace kit::dwg::test

namespace kit::dwg::test {

// Every record of the file (entities, table records, objects) by its handle (group 5, or 105 for
// dimension styles).
inline std::map<uint64_t, std::vector<DxfPair>> dxfRecordsByHandle(const std::vector<DxfPair>& pairs) {
    std::map<uint64_t, std::vector<DxfPair>> out;
    std::vector<DxfPair> current;
    auto flush = [&] {
        if (current.empty())
            return;
        for (const auto& p : current) {
            if ((p.code == 5 || p.code == 105) && !p.value.empty()) {
                try {
                    out[std::stoull(p.value, nullptr, 16)] = current;
                } catch (...) {
                }
                break;
            }
        }
        current.clear();
    };
    for (const auto& p : pairs) {
        if (p.code == 0)
            flush();
        current.push_back(p);
    }
    flush();
    return out;
}

}  // namespace kit::dwg::test

namespace kit::dwg::test {

// The value of `code` inside the record's part under subclass marker `subclass` (the whole record when
// it has no such marker); false when absent. Codes repeat across subclasses with other meanings.
inline bool dxfValueInSubclass(const std::vector<DxfPair>& record, const std::string& subclass, int code,
                               std::string& out) {
    bool hasMarker = false;
    for (const auto& p : record)
        hasMarker |= p.code == 100 && p.value == subclass;
    bool inside = !hasMarker;
    for (const auto& p : record) {
        if (p.code == 100) {
            inside = !hasMarker || p.value == subclass;
            continue;
        }
        if (inside && p.code == code) {
            out = p.value;
            return true;
        }
    }
    return false;
}

}  // namespace kit::dwg::test
