// Typed access to one key of a settings ini file, and the one-instance pattern of the settings
// managers. Every read and write opens the file (nothing is cached); writes go through the
// platform's private-profile write, which replaces the file atomically.
#pragma once

#include <string>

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
