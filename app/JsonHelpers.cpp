#include "app/JsonHelpers.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

bool NoCaseEquals(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whole numbers are 32-bit in the files and replies the program reads: a larger reading keeps its
// low 32 bits, so a value reads the same wherever it is stored.
std::int32_t LeadingLong(const std::string& text) {
    return static_cast<std::int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}
std::uint32_t LeadingULong(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// JsonCpp throws on out-of-range readings; every reader turns that into a failure.
template <typename Fn>
bool Guarded(Fn fn) {
    try {
        return fn();
    } catch (const std::exception&) {
        return false;
    }
}

bool IsIntegral(const Json::Value& v) {
    return v.type() == Json::intValue || v.type() == Json::uintValue || v.type() == Json::booleanValue;
}

}  // namespace

bool LoadJsonFile(const std::wstring& path, Json::Value& value) {
    if (path.empty() || !PathFileExistsW(path.c_str())) {
        return false;
    }
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data) || data.empty()) {
        return false;
    }
    return ParseJsonString(std::string(data.begin(), data.end()), value);
}

bool SaveJsonFile(const std::wstring& path, const Json::Value& value) {
    if (!path.empty()) {
        const std::wstring parent = GetParentFolder(path);
        if (!parent.empty() && !PathIsDirectoryW(parent.c_str())) {
            SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
        }
    }
    std::string text;
    JsonToStyledString(value, text);
    if (path.empty()) {
        return false;
    }
    const std::wstring temp = path + L".write_cache";
    {
        std::ofstream out(ToNativePath(temp), std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            return false;
        }
    }
    // A read-only or hidden target is still replaced.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool moved = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    DeleteFileW(temp.c_str());
    return moved;
}

bool ParseJsonString(const std::string& utf8, Json::Value& value) {
    if (utf8.empty()) {
        return false;
    }
    value = Json::Value();
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return Guarded([&] { return reader->parse(utf8.data(), utf8.data() + utf8.size(), &value, &errors); });
}

bool JsonToStyledString(const Json::Value& value, std::string& out) {
    // The styled writer's layout (3-blank indent, margin 74) is what our files have always held.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    out = writer.write(value);
#pragma GCC diagnostic pop
    out += "\n";
    return true;
}

void JsonSetWString(const std::wstring& text, Json::Value& value) {
    value = Json::Value(WideToUtf8(text));
}

void JsonSetAnsiString(const std::string& ansiText, Json::Value& value) {
    value = Json::Value(AnsiToUtf8(ansiText));
}

void JsonSetInt64(std::int64_t number, Json::Value& value) {
    value = Json::Value(std::to_string(number));
}

bool JsonGetBool(const Json::Value& value, bool& out) {
    return Guarded([&] {
        switch (value.type()) {
            case Json::booleanValue:
                out = value.asBool();
                return true;
            case Json::intValue:
                out = value.asInt64() != 0;
                return true;
            case Json::uintValue:
                out = value.asUInt64() != 0;
                return true;
            case Json::stringValue: {
                const std::string text = value.asString();
                if (NoCaseEquals(text, "true")) {
                    out = true;
                    return true;
                }
                if (NoCaseEquals(text, "false") || text == "0" || text.empty()) {
                    out = false;
                    return true;
                }
                if (LeadingLong(text) != 0) {
                    out = true;
                    return true;
                }
                return false;
            }
            default:
                // Kinds that hold no truth value are accepted without touching the output.
                return true;
        }
    });
}

bool JsonGetInt(const Json::Value& value, std::int32_t& out) {
    return Guarded([&] {
        if (IsIntegral(value)) {
            out = value.asInt();
            return true;
        }
        if (value.type() == Json::stringValue) {
            out = LeadingLong(value.asString());
            return true;
        }
        return false;
    });
}

bool JsonGetUInt(const Json::Value& value, std::uint32_t& out) {
    return Guarded([&] {
        if (IsIntegral(value)) {
            out = value.asUInt();
            return true;
        }
        if (value.type() == Json::stringValue) {
            out = LeadingULong(value.asString());
            return true;
        }
        return false;
    });
}

namespace {

template <typename T, typename ReadNumber, typename ParseText>
bool ReadWide(const Json::Value& value, T& out, ReadNumber readNumber, ParseText parseText) {
    return Guarded([&] {
        switch (value.type()) {
            case Json::nullValue:
                out = 0;
                return true;
            case Json::objectValue: {
                std::uint32_t high = 0, low = 0;
                if (value.isMember("high") && !JsonGetUInt(value["high"], high)) {
                    high = 0;
                }
                if (value.isMember("low") && !JsonGetUInt(value["low"], low)) {
                    low = 0;
                }
                out = static_cast<T>((static_cast<std::uint64_t>(high) << 32) + low);
                return true;
            }
            case Json::stringValue:
                out = parseText(Utf8ToAnsi(value.asString()));
                return true;
            case Json::intValue:
            case Json::uintValue:
            case Json::booleanValue:
                out = readNumber(value);
                return true;
            default:
                return false;
        }
    });
}

}  // namespace

bool JsonGetInt64(const Json::Value& value, std::int64_t& out) {
    return ReadWide(
        value, out, [](const Json::Value& v) { return static_cast<std::int64_t>(v.asInt()); },
        [](const std::string& t) { return static_cast<std::int64_t>(std::strtoll(t.c_str(), nullptr, 10)); });
}

bool JsonGetUInt64(const Json::Value& value, std::uint64_t& out) {
    return ReadWide(
        value, out, [](const Json::Value& v) { return static_cast<std::uint64_t>(v.asUInt()); },
        [](const std::string& t) {
            return static_cast<std::uint64_t>(std::strtoull(t.c_str(), nullptr, 10));
        });
}

bool JsonGetDouble(const Json::Value& value, double& out) {
    return Guarded([&] {
        switch (value.type()) {
            case Json::realValue:
                out = value.asDouble();
                return true;
            case Json::stringValue: {
                std::istringstream in(value.asString());
                in.imbue(std::locale::classic());
                double d = 0.0;
                in >> d;
                out = in.fail() ? 0.0 : d;
                return true;
            }
            case Json::booleanValue:
                out = value.asBool() ? 1.0 : 0.0;
                return true;
            default:
                return false;
        }
    });
}

bool JsonGetAString(const Json::Value& value, std::string& out) {
    return Guarded([&] {
        switch (value.type()) {
            case Json::stringValue:
                out = Utf8ToAnsi(value.asString());
                return true;
            case Json::realValue:
                out = FormatA("%f", value.asDouble());
                return true;
            case Json::intValue:
            case Json::uintValue:
            case Json::booleanValue:
                out = FormatA("%lu", static_cast<std::uint32_t>(value.asUInt()));
                return true;
            default:
                return false;
        }
    });
}

bool JsonGetWString(const Json::Value& value, std::wstring& out) {
    return Guarded([&] {
        switch (value.type()) {
            case Json::stringValue:
                out = Utf8ToWide(value.asString());
                return true;
            case Json::realValue:
                out = FormatW(L"%f", value.asDouble());
                return true;
            case Json::intValue:
            case Json::uintValue:
            case Json::booleanValue:
                out = FormatW(L"%lu", static_cast<std::uint32_t>(value.asUInt()));
                return true;
            default:
                return false;
        }
    });
}
