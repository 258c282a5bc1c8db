#include "platform/core/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Environment.h"
#include "platform/core/KernelHandle.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"

using namespace np;

namespace {

enum class Hive { User, Machine };

struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::wstring text;                // REG_SZ, REG_EXPAND_SZ
    std::vector<std::wstring> multi;  // REG_MULTI_SZ
    std::vector<BYTE> raw;            // every other type
    std::string line;                 // the file's line it was read from; empty once set anew
};

struct Key {
    std::wstring path;  // as first created
    std::string headerLine;             // the file's header line of the key, kept as written
    std::vector<Value> values;
    std::vector<std::string> keptLines;  // lines under the key that we cannot read, kept as written
};

// Keys by lower-cased path; "" is the root of the hive and always exists.
using Store = std::map<std::wstring, Key>;

std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        c = NpToLowerWide(c);
    return s;
}

bool IsStringType(DWORD t) {
    return t == REG_SZ || t == REG_EXPAND_SZ;
}

// ---- store file ------------------------------------------------------------------------------

const char kHeader[] = "NorvoPlanora registry 1";

std::string Quote(const std::wstring& w) {
    std::string s = Utf8FromWide(w), out = "\"";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// Reads a quoted string at pos; false on malformed text.
bool Unquote(const std::string& s, std::size_t& pos, std::wstring& out) {
    if (pos >= s.size() || s[pos] != '"')
        return false;
    std::string raw;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            out = WideFromUtf8(raw);
            return true;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            char n = s[++pos];
            if (n == 'x' && pos + 2 < s.size()) {
                raw.push_back(static_cast<char>(std::strtol(s.substr(pos + 1, 2).c_str(), nullptr, 16)));
                pos += 2;
            } else {
                raw.push_back(n);
            }
        } else {
            raw.push_back(c);
        }
    }
    return false;
}

// Lines read from the file are written back byte for byte (a value we did not set, a line we cannot
// read, text that is no valid UTF-8); only what a change made is written in our own form.
std::string Serialize(const Store& store) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [lower, key] : store) {
        out += key.headerLine.empty() ? "[" + Quote(key.path) + "]" : key.headerLine;
        out += "\n";
        for (const Value& v : key.values) {
            if (!v.line.empty()) {
                out += v.line + "\n";
                continue;
            }
            out += Quote(v.name) + "=" + std::to_string(v.type) + ":";
            if (IsStringType(v.type)) {
                out += Quote(v.text);
            } else if (v.type == REG_MULTI_SZ) {
                for (std::size_t i = 0; i < v.multi.size(); ++i)
                    out += (i ? "," : "") + Quote(v.multi[i]);
            } else {
                static const char kHex[] = "0123456789abcdef";
                for (BYTE b : v.raw) {
                    out.push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 15]);
                }
            }
            out += "\n";
        }
        for (const std::string& kept : key.keptLines)
            out += kept + "\n";
    }
    return out;
}

Store Parse(const std::optional<std::string>& content) {
    Store store;
    store[L""] = Key{};
    if (!content)
        return store;
    Key* current = &store[L""];
    std::size_t start = 0;
    while (start < content->size()) {
        std::size_t nl = content->find('\n', start);
        std::string line = content->substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? content->size() : nl + 1;
        if (line.empty() || line == kHeader || line == std::string(kHeader) + "\r")
            continue;
        std::size_t pos = 0;
        if (line[0] == '[') {
            pos = 1;
            std::wstring path;
            if (!Unquote(line, pos, path)) {
                current->keptLines.push_back(line);
                continue;
            }
            Key& k = store[Lower(path)];
            if (k.path.empty())
                k.path = path;
            if (k.headerLine.empty())
                k.headerLine = line;
            current = &k;
            continue;
        }
        Value v;
        v.line = line;
        if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') {
            current->keptLines.push_back(line);
            continue;
        }
        std::size_t colon = line.find(':', pos);
        if (colon == std::string::npos) {
            current->keptLines.push_back(line);
            continue;
        }
        v.type = static_cast<DWORD>(std::strtoul(line.substr(pos + 1, colon - pos - 1).c_str(), nullptr, 10));
        pos = colon + 1;
        if (IsStringType(v.type)) {
            if (!Unquote(line, pos, v.text)) {
                current->keptLines.push_back(line);
                continue;
            }
        } else if (v.type == REG_MULTI_SZ) {
            while (pos < line.size()) {
                std::wstring item;
                if (!Unquote(line, pos, item))
                    break;
                v.multi.push_back(item);
                if (pos < line.size() && line[pos] == ',')
                    ++pos;
            }
        } else {
            for (std::size_t i = pos; i + 1 < line.size(); i += 2) {
                v.raw.push_back(static_cast<BYTE>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16)));
            }
        }
        current->values.push_back(std::move(v));
    }
    // Every key's parents exist, whatever the file says.
    std::vector<std::wstring> paths;
    for (const auto& [lower, key] : store)
        paths.push_back(key.path);
    for (const std::wstring& p : paths) {
        for (std::size_t cut = p.find(L'\\'); cut != std::wstring::npos; cut = p.find(L'\\', cut + 1)) {
            Key& parent = store[Lower(p.substr(0, cut))];
            if (parent.path.empty())
                parent.path = p.substr(0, cut);
        }
    }
    return store;
}

std::string StorePath(Hive hive) {
    if (auto dir = GetEnv("NP_REGISTRY_DIR"); dir && !dir->empty()) {
        return *dir + (hive == Hive::User ? "/user.reg" : "/machine.reg");
    }
    if (hive == Hive::Machine)
        return Utf8FromWide(KnownFolderPath(CSIDL_COMMON_APPDATA)) + "/machine.reg";
    std::optional<std::string> config = GetEnv("XDG_CONFIG_HOME");
    std::string base = config && !config->empty() && (*config)[0] == '/'
                           ? *config
                           : Utf8FromWide(KnownFolderPath(CSIDL_PROFILE)) + "/.config";
    return base + "/NorvoPlanora/user.reg";
}

Store LoadStore(Hive hive) {
    return Parse(ReadWholeFile(StorePath(hive)));
}

// A store file that does not start with our header line is no store we wrote: before the first
// change replaces it, its bytes are kept beside it (never overwriting an earlier copy) and logged.
void KeepUnreadableStore(const std::string& path, const std::optional<std::string>& content) {
    if (!content || content->empty())
        return;
    const std::string_view first = std::string_view(*content).substr(0, content->find('\n'));
    if (first == kHeader || first == std::string(kHeader) + "\r")
        return;
    for (int n = 1; n < 1000; ++n) {
        const std::string backup = path + ".unreadable-" + std::to_string(n);
        if (ReadWholeFile(backup) || errno != ENOENT)
            continue;
        const bool kept = WriteFileAtomic(backup, *content);
        OutputDebugStringA(("registry: " + path + " lacks its header line; " +
                            (kept ? "its content is kept in " + backup : "keeping its content failed") + "\n")
                               .c_str());
        return;
    }
}

// Runs a change under the store's lock; the change returns an error code, and the store is
// written only when it returns ERROR_SUCCESS and says it changed something.
LSTATUS ChangeStore(Hive hive, const std::function<LSTATUS(Store&, bool& changed)>& change) {
    LSTATUS result = ERROR_SUCCESS;
    bool ok = UpdateFileLocked(StorePath(hive),
                               [&](const std::optional<std::string>& content) -> std::optional<std::string> {
                                   Store store = Parse(content);
                                   bool changed = false;
                                   result = change(store, changed);
                                   if (result != ERROR_SUCCESS || !changed)
                                       return std::nullopt;
                                   KeepUnreadableStore(StorePath(hive), content);
                                   return Serialize(store);
                               });
    if (!ok)
        return static_cast<LSTATUS>(errno == EACCES || errno == EPERM || errno == EROFS
                                        ? ERROR_ACCESS_DENIED
                                        : Win32ErrorFromErrno(errno));
    return result;
}

// ---- keys and handles ------------------------------------------------------------------------

class KeyObject : public KernelObject {
public:
    KeyObject(Hive hive, std::wstring path, REGSAM access)
        : hive(hive), path(std::move(path)), access(access) {}
    KernelObjectKind Kind() const override { return KernelObjectKind::RegistryKey; }
    Hive hive;
    std::wstring path;
    REGSAM access;
};

struct KeyRef {
    Hive hive;
    std::wstring path;
    REGSAM access;
};

// Joins and normalises a subkey path: separators are "\", empty components are dropped.
std::wstring JoinPath(const std::wstring& base, LPCWSTR sub) {
    std::vector<std::wstring> parts;
    auto add = [&](const std::wstring& s) {
        std::wstring cur;
        for (wchar_t c : s) {
            if (c == L'\\') {
                if (!cur.empty())
                    parts.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        if (!cur.empty())
            parts.push_back(cur);
    };
    add(base);
    if (sub)
        add(sub);
    std::wstring out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? L"\\" : L"") + parts[i];
    return out;
}

std::optional<KeyRef> Resolve(HKEY key) {
    if (key == HKEY_CURRENT_USER)
        return KeyRef{Hive::User, L"", KEY_ALL_ACCESS};
    if (key == HKEY_LOCAL_MACHINE)
        return KeyRef{Hive::Machine, L"", KEY_ALL_ACCESS};
    if (key == HKEY_CLASSES_ROOT)
        return KeyRef{Hive::Machine, L"Software\\Classes", KEY_ALL_ACCESS};
    auto object = LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key), KernelObjectKind::RegistryKey);
    if (!object)
        return std::nullopt;
    return KeyRef{object->hive, object->path, object->access};
}

Value* FindValue(Key& k, LPCWSTR name) {
    std::wstring n = name ? name : L"";
    for (Value& v : k.values) {
        if (_wcsicmp(v.name.c_str(), n.c_str()) == 0)
            return &v;
    }
    return nullptr;
}

std::vector<BYTE> BytesOf(const Value& v) {
    std::vector<BYTE> out;
    auto append = [&](const std::wstring& s) {
        const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
        out.insert(out.end(), p, p + (s.size() + 1) * sizeof(wchar_t));
    };
    if (IsStringType(v.type)) {
        append(v.text);
    } else if (v.type == REG_MULTI_SZ) {
        for (const auto& s : v.multi)
            append(s);
        append(L"");
    } else {
        out = v.raw;
    }
    return out;
}

Value ValueFromBytes(LPCWSTR name, DWORD type, const BYTE* data, DWORD bytes) {
    Value v;
    v.name = name ? name : L"";
    v.type = type;
    if (IsStringType(type) || type == REG_MULTI_SZ) {
        std::size_t chars = data ? bytes / sizeof(wchar_t) : 0;
        std::wstring all(reinterpret_cast<const wchar_t*>(data), chars);
        if (IsStringType(type)) {
            v.text = all.substr(0, all.find(L'\0'));
        } else {
            std::size_t pos = 0;
            while (pos < all.size()) {
                std::size_t zero = all.find(L'\0', pos);
                if (zero == pos)
                    break;  // the closing empty string
                v.multi.push_back(
                    all.substr(pos, zero == std::wstring::npos ? std::wstring::npos : zero - pos));
                if (zero == std::wstring::npos)
                    break;
                pos = zero + 1;
            }
        }
    } else if (data) {
        v.raw.assign(data, data + bytes);
    }
    return v;
}

// Direct children of a key, in name order.
std::vector<std::wstring> Children(const Store& store, const std::wstring& path) {
    std::vector<std::wstring> names;
    std::wstring prefix = path.empty() ? L"" : Lower(path) + L"\\";
    for (const auto& [lower, key] : store) {
        if (lower.empty() || lower.size() <= prefix.size() || lower.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::wstring rest = key.path.substr(prefix.size());
        if (rest.find(L'\\') == std::wstring::npos)
            names.push_back(rest);
    }
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

void EraseTree(Store& store, const std::wstring& path, bool keepRoot) {
    std::wstring lower = Lower(path);
    std::wstring prefix = lower.empty() ? L"" : lower + L"\\";
    for (auto it = store.begin(); it != store.end();) {
        bool below = it->first.size() > prefix.size() && it->first.compare(0, prefix.size(), prefix) == 0 &&
                     !it->first.empty();
        if (below || (it->first == lower && !keepRoot && !lower.empty())) {
            it = store.erase(it);
        } else {
            ++it;
        }
    }
    if (keepRoot) {
        auto it = store.find(lower);
        if (it != store.end())
            it->second.values.clear();
    }
}

HKEY NewHandle(Hive hive, const std::wstring& path, REGSAM access) {
    return reinterpret_cast<HKEY>(InsertHandle(std::make_shared<KeyObject>(hive, path, access)));
}

LSTATUS CopyOut(const std::vector<BYTE>& bytes, BYTE* data, LPDWORD dataBytes) {
    if (!dataBytes)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD need = static_cast<DWORD>(bytes.size());
    if (!data) {
        *dataBytes = need;
        return ERROR_SUCCESS;
    }
    if (*dataBytes < need) {
        *dataBytes = need;
        return ERROR_MORE_DATA;
    }
    if (need)
        std::memcpy(data, bytes.data(), need);
    *dataBytes = need;
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto base = Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    std::wstring path = JoinPath(base->path, subKey);
    bool created = false;
    LSTATUS r = ChangeStore(base->hive, [&](Store& store, bool& changed) -> LSTATUS {
        if (store.count(Lower(path)))
            return ERROR_SUCCESS;
        if (!(base->access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        std::wstring sofar;
        for (std::size_t cut = 0; cut != std::wstring::npos;) {
            std::size_t next = path.find(L'\\', cut);
            sofar = path.substr(0, next);
            Key& k = store[Lower(sofar)];
            if (k.path.empty())
                k.path = sofar;
            cut = next == std::wstring::npos ? next : next + 1;
        }
        created = changed = true;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
        return r;
    *result = NewHandle(base->hive, path, access);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto base = Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    std::wstring path = JoinPath(base->path, subKey);
    Store store = LoadStore(base->hive);
    if (!store.count(Lower(path)))
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(base->hive, path, access);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    if (!LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key), KernelObjectKind::RegistryKey)) {
        return ERROR_INVALID_HANDLE;
    }
    RemoveHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD dataBytes) {
    if (data && !dataBytes)
        return ERROR_INVALID_PARAMETER;
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Store store = LoadStore(ref->hive);
    auto it = store.find(Lower(ref->path));
    if (it == store.end())
        return ERROR_KEY_DELETED;
    Value* v = FindValue(it->second, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    return CopyOut(BytesOf(*v), data, dataBytes);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
    if (!data && dataBytes)
        return ERROR_NOACCESS;
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Value value = ValueFromBytes(valueName, type, data, dataBytes);
    return ChangeStore(ref->hive, [&](Store& store, bool& changed) -> LSTATUS {
        auto it = store.find(Lower(ref->path));
        if (it == store.end())
            return ERROR_KEY_DELETED;
        if (Value* existing = FindValue(it->second, valueName)) {
            value.name = existing->name;
            *existing = value;
        } else {
            it->second.values.push_back(value);
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return ChangeStore(ref->hive, [&](Store& store, bool& changed) -> LSTATUS {
        auto it = store.find(Lower(ref->path));
        if (it == store.end())
            return ERROR_KEY_DELETED;
        Value* v = FindValue(it->second, valueName);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        it->second.values.erase(it->second.values.begin() + (v - it->second.values.data()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    std::wstring path = JoinPath(ref->path, subKey);
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    return ChangeStore(ref->hive, [&](Store& store, bool& changed) -> LSTATUS {
        auto it = store.find(Lower(path));
        if (it == store.end())
            return ERROR_FILE_NOT_FOUND;
        if (!Children(store, path).empty())
            return ERROR_ACCESS_DENIED;
        store.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    std::wstring path = JoinPath(ref->path, subKey);
    bool keepRoot = !subKey || !*subKey || path.empty();
    return ChangeStore(ref->hive, [&](Store& store, bool& changed) -> LSTATUS {
        if (!store.count(Lower(path)))
            return ERROR_FILE_NOT_FOUND;
        EraseTree(store, path, keepRoot);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeW(key, subKey);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR className,
                      LPDWORD classChars, LPFILETIME lastWriteTime) {
    if (!name || !nameChars)
        return ERROR_INVALID_PARAMETER;
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    Store store = LoadStore(ref->hive);
    if (!store.count(Lower(ref->path)))
        return ERROR_KEY_DELETED;
    std::vector<std::wstring> names = Children(store, ref->path);
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    const std::wstring& n = names[index];
    if (*nameChars < n.size() + 1)
        return ERROR_MORE_DATA;
    std::wmemcpy(name, n.c_str(), n.size() + 1);
    *nameChars = static_cast<DWORD>(n.size());
    if (className && classChars && *classChars)
        className[0] = 0;
    if (classChars)
        *classChars = 0;
    if (lastWriteTime)
        GetSystemTimeAsFileTime(lastWriteTime);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type,
                      BYTE* data, LPDWORD dataBytes) {
    if (!name || !nameChars || (data && !dataBytes))
        return ERROR_INVALID_PARAMETER;
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Store store = LoadStore(ref->hive);
    auto it = store.find(Lower(ref->path));
    if (it == store.end())
        return ERROR_KEY_DELETED;
    if (index >= it->second.values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = it->second.values[index];
    if (*nameChars < v.name.size() + 1)
        return ERROR_MORE_DATA;
    std::wmemcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameChars = static_cast<DWORD>(v.name.size());
    if (type)
        *type = v.type;
    return CopyOut(BytesOf(v), data, dataBytes);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR className, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes,
                         LPFILETIME lastWriteTime) {
    auto ref = Resolve(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    Store store = LoadStore(ref->hive);
    auto it = store.find(Lower(ref->path));
    if (it == store.end())
        return ERROR_KEY_DELETED;
    std::vector<std::wstring> names = Children(store, ref->path);
    DWORD maxName = 0, maxValueName = 0, maxBytes = 0;
    for (const auto& n : names)
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(n.size()));
    for (const auto& v : it->second.values) {
        maxValueName = std::max<DWORD>(maxValueName, static_cast<DWORD>(v.name.size()));
        maxBytes = std::max<DWORD>(maxBytes, static_cast<DWORD>(BytesOf(v).size()));
    }
    if (className && classChars && *classChars)
        className[0] = 0;
    if (classChars)
        *classChars = 0;
    if (subKeys)
        *subKeys = static_cast<DWORD>(names.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = maxName;
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = static_cast<DWORD>(it->second.values.size());
    if (maxValueNameLength)
        *maxValueNameLength = maxValueName;
    if (maxValueBytes)
        *maxValueBytes = maxBytes;
    if (securityDescriptorBytes)
        *securityDescriptorBytes = 0;
    if (lastWriteTime)
        GetSystemTimeAsFileTime(lastWriteTime);
    return ERROR_SUCCESS;
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, void* data,
                     LPDWORD dataBytes) {
    if (data && !dataBytes)
        return ERROR_INVALID_PARAMETER;
    HKEY opened = key;
    if (subKey && *subKey) {
        LSTATUS r = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        if (r != ERROR_SUCCESS)
            return r;
    }
    DWORD t = 0, size = 0;
    LSTATUS r = RegQueryValueExW(opened, valueName, nullptr, &t, nullptr, &size);
    std::vector<BYTE> bytes(size);
    if (r == ERROR_SUCCESS)
        r = RegQueryValueExW(opened, valueName, nullptr, &t, bytes.data(), &size);
    if (opened != key)
        RegCloseKey(opened);
    if (r != ERROR_SUCCESS)
        return r;
    if (t == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()));
        DWORD need = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        std::wstring expanded(need, L'\0');
        ExpandEnvironmentStringsW(text.c_str(), expanded.data(), need);
        const auto* p = reinterpret_cast<const BYTE*>(expanded.c_str());
        bytes.assign(p, p + need * sizeof(wchar_t));
        t = REG_SZ;
        // The filter tests the stored type.
        if (!(flags & RRF_RT_REG_EXPAND_SZ))
            return ERROR_UNSUPPORTED_TYPE;
    } else {
        DWORD bit = t == REG_NONE        ? RRF_RT_REG_NONE
                    : t == REG_SZ        ? RRF_RT_REG_SZ
                    : t == REG_EXPAND_SZ ? RRF_RT_REG_EXPAND_SZ
                    : t == REG_BINARY    ? RRF_RT_REG_BINARY
                    : t == REG_DWORD     ? RRF_RT_REG_DWORD
                    : t == REG_MULTI_SZ  ? RRF_RT_REG_MULTI_SZ
                    : t == REG_QWORD     ? RRF_RT_REG_QWORD
                                         : 0;
        if ((flags & RRF_RT_ANY) != RRF_RT_ANY && !(flags & bit))
            return ERROR_UNSUPPORTED_TYPE;
    }
    if (type)
        *type = t;
    return CopyOut(bytes, static_cast<BYTE*>(data), dataBytes);
}

LSTATUS RegFlushKey(HKEY key) {
    return Resolve(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPDWORD type, void* data,
                    LPDWORD dataBytes) {
    HKEY opened = key;
    if (subKey && *subKey) {
        LSTATUS r = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        if (r != ERROR_SUCCESS)
            return r;
    }
    LSTATUS r = RegQueryValueExW(opened, valueName, nullptr, type, static_cast<BYTE*>(data), dataBytes);
    if (opened != key)
        RegCloseKey(opened);
    return r;
}

LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, LPCVOID data, DWORD dataBytes) {
    HKEY opened = key;
    if (subKey && *subKey) {
        LSTATUS r = RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
        if (r != ERROR_SUCCESS)
            return r;
    }
    LSTATUS r = RegSetValueExW(opened, valueName, 0, type, static_cast<const BYTE*>(data), dataBytes);
    if (opened != key)
        RegCloseKey(opened);
    return r;
}
