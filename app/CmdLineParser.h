// Splits a whole command line into ordered key/value pairs. Keys are stored lower-cased; quoted values
// may hold blanks and "=", which the data values passed to our own child processes rely on.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CCmdLineParser {
public:
    explicit CCmdLineParser(const wchar_t* cmdLine = nullptr);
    explicit CCmdLineParser(const std::wstring& cmdLine) : CCmdLineParser(cmdLine.c_str()) {}

    int GetCount() const { return static_cast<int>(m_pairs.size()); }
    const std::wstring& GetKey(int i) const { return m_pairs.at(static_cast<size_t>(i)).first; }
    const std::wstring& GetValue(int i) const { return m_pairs.at(static_cast<size_t>(i)).second; }

    // Index of the first pair with this key (compared lower-cased), or -1.
    int FindKey(const std::wstring& key) const;
    // Value of the first pair with this key; empty when the key is empty or absent.
    std::wstring GetValue(const std::wstring& key) const;

private:
    void Parse();
    static std::pair<std::wstring, std::wstring> SplitToken(const std::wstring& token);

    std::wstring m_cmdLine;
    std::vector<std::pair<std::wstring, std::wstring>> m_pairs;
};

std::wstring ToLowerW(std::wstring text);
std::wstring ToUpperW(std::wstring text);
