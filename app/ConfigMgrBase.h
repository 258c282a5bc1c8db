// Typed access to one key of a settings ini file, and the one-instance pattern of the settings
// managers. Every single-key read and write opens the file; writes go through the platform's
// private-profile write, which replaces the file atomically. The managers read their whole section
// once and save a change set in one write (CConfigKeyTable below).
#pragma once

#include <optional>
#include <string>
#include <vector>

class CConfigMgrBase {
public:
    virtual ~CConfigMgrBase() = default;

    // The product section ("NorvoPlanora").
    static bool WriteInt(const std::wstring& path, const std::wstring& key, int value);
    // Stored with exactly two decimals, so 0.126 comes back as 0.13.
    static bool WriteFloat(const std::wstring& path, const std::wstring& key, float value);
    static bool WriteString(const std::wstring& path, const std::wstring& key, const std::wstring& value);
    // The default when the key is absent; text that is no number reads as 0.
    static int ReadInt(const std::wstring& path, const std::wstring& key, int defaultValue);
    // The default when the key is absent or empty; a word without digits reads as 0.
    static float ReadFloat(const std::wstring& path, const std::wstring& key, float defaultValue);
    // At most 259 characters; empty when the key is absent.
    static std::wstring ReadString(const std::wstring& path, const std::wstring& key);

    static bool WriteSectionInt(const std::wstring& path, const std::wstring& section,
                                const std::wstring& key, int value);
    static bool WriteSectionString(const std::wstring& path, const std::wstring& section,
                                   const std::wstring& key, const std::wstring& value);
    static int ReadSectionInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                              int defaultValue);
    static std::wstring ReadSectionString(const std::wstring& path, const std::wstring& section,
                                          const std::wstring& key);
    // The whole value however long it is (the 259-character read above would cut it).
    static std::wstring ReadSectionLongString(const std::wstring& path, const std::wstring& section,
                                              const std::wstring& key);

    static std::wstring ProductSection();

    // The value forms of the managers' tables. An integer reads as its leading decimal number with
    // an optional sign (0 when there is none); a real as the longest number prefix (0 when there is
    // none), an empty text as the default. A real is written with every digit it needs to read back
    // the same and at least two decimals (100 as 100.00, 0.125 as 0.125).
    static int ParseIntText(const std::wstring& text);
    static float ParseFloatText(const std::wstring& text, float emptyValue);
    static std::wstring FormatFloatText(float value);
};

// The keys of one manager's table in one section, with the texts they had when the file was last
// read or written by it. Saving writes only the keys whose text differs from that, all of them in
// one replacement of the file, so a save changes no value nobody changed (another instance's
// change to another key stays too) and a crash leaves the earlier file or the new one, whole.
class CConfigKeyTable {
public:
    explicit CConfigKeyTable(std::vector<std::wstring> keys) : m_keys(std::move(keys)) {}

    // Reads the section once; each key's whole text (never cut), none when absent.
    std::vector<std::optional<std::wstring>> Read(const std::wstring& path, const std::wstring& section);
    // The texts the members hold now count as what the file holds.
    void Remember(std::vector<std::wstring> texts) { m_written = std::move(texts); }
    // Writes the keys whose text changed since Remember or the last save (nothing when none did).
    // On failure nothing counts as written, so the next save tries again.
    bool SaveChanged(const std::wstring& path, const std::wstring& section, const std::vector<std::wstring>& texts);

private:
    std::vector<std::wstring> m_keys;
    std::vector<std::wstring> m_written;
};

// One process-wide instance per manager class, made on first use and never destroyed (the
// managers are read at exit by code that runs after static destructors would have).
template <class T>
class CSingletonBase {
public:
    virtual ~CSingletonBase() = default;

    static T* GetInstance() {
        static T* instance = new T();
        return instance;
    }
};
