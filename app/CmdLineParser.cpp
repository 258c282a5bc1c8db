#include "app/CmdLineParser.h"

#include <cwctype>

namespace {
constexpr wchar_t kQuote = L'"';
constexpr wchar_t kSeparator = L'=';
constexpr wchar_t kDelimiter = L' ';
}  // namespace

std::wstring ToLowerW(std::wstring text) {
    for (auto& ch : text) {
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    }
    return text;
}

std::wstring ToUpperW(std::wstring text) {
    for (auto& ch : text) {
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    }
    return text;
}

CCmdLineParser::CCmdLineParser(const wchar_t* cmdLine) : m_cmdLine(cmdLine ? cmdLine : L"") {
    Parse();
}

void CCmdLineParser::Parse() {
    m_pairs.clear();
    std::vector<std::wstring> tokens;
    bool inside = false;
    size_t start = 0;
    for (size_t i = 0; i < m_cmdLine.size(); ++i) {
        const wchar_t ch = m_cmdLine[i];
        if (ch == kDelimiter && !inside) {
            if (i > start) {
                tokens.push_back(m_cmdLine.substr(start, i - start));
            }
            start = i + 1;
        } else if (ch == kQuote) {
            if (!inside) {
                // The token start stays where it is: "--Data=" may precede the opening quote.
                inside = true;
            } else {
                tokens.push_back(m_cmdLine.substr(start, i + 1 - start));
                start = i + 1;
                inside = false;
            }
        }
    }
    if (start < m_cmdLine.size()) {
        tokens.push_back(m_cmdLine.substr(start));
    }
    for (const auto& token : tokens) {
        auto pair = SplitToken(token);
        if (pair.first.empty()) {
            auto& value = pair.second;
            const size_t first = value.find_first_not_of(kQuote);
            if (first == std::wstring::npos) {
                value.clear();
            } else {
                value = value.substr(first, value.find_last_not_of(kQuote) - first + 1);
            }
        }
        m_pairs.push_back(std::move(pair));
    }
}

std::pair<std::wstring, std::wstring> CCmdLineParser::SplitToken(const std::wstring& token) {
    const size_t eq = token.find(kSeparator);
    if (eq == std::wstring::npos) {
        return {std::wstring(), token};
    }
    std::wstring key = ToLowerW(token.substr(0, eq));
    const std::wstring rest = token.substr(eq + 1);
    if (key.empty() || rest.empty() || rest == L" ") {
        return {key, std::wstring()};
    }
    if (rest.front() == kQuote) {
        const size_t close = rest.find(kQuote, 1);
        return {key, rest.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1)};
    }
    return {key, rest.substr(0, rest.find(kDelimiter))};
}

int CCmdLineParser::FindKey(const std::wstring& key) const {
    const std::wstring lower = ToLowerW(key);
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i].first == lower) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::wstring CCmdLineParser::GetValue(const std::wstring& key) const {
    if (key.empty()) {
        return {};
    }
    const int index = FindKey(key);
    return index < 0 ? std::wstring() : m_pairs[static_cast<size_t>(index)].second;
}
