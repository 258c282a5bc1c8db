/*
 * Builds the text that is hashed to sign a query string or a JSON body. Both forms sort the
 * parameters, join them with "&" and append the key without a separator, so the order in which the
 * caller supplies them does not affect the digest. The query form hashes ANSI bytes, the JSON form
 * the map's strings as they stand.
 */
#include "app/RequestSign.h"

#include <json/writer.h>

#include <set>
#include <vector>

#include "app/DeviceInfo.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"

namespace {

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

}  // namespace

std::wstring SignQueryString(const std::wstring& query, const std::wstring& key) {
    std::vector<std::wstring> items;
    SplitByText(query, L"&", items);
    // The set both sorts and drops repeats: b=2&a=1&b=2 with key K is hashed as a=1&b=2K. Whole
    // items are compared, so a1=2 sorts before a=1.
    std::set<std::wstring> sorted(items.begin(), items.end());
    std::wstring joined;
    for (const std::wstring& item : sorted) {
        if (item.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += L"&";
        }
        joined += item;
    }
    joined += key;
    const std::string bytes = WideToAnsi(joined);
    return L"&sign=" + Utf8ToWide(GetDataMd5Hex(bytes.data(), bytes.size()));
}

bool SignJsonRequest(std::map<std::string, std::string>& strings,
                     const std::map<std::string, std::int32_t>& ints,
                     const std::map<std::string, std::string>& extraAnsi, const std::string& key,
                     std::string& body) {
    Json::Value ext(Json::objectValue);
    for (const auto& [name, value] : extraAnsi) {
        ext[name] = AnsiToUtf8(value);
    }
    AddDeviceInfo(ext);
    const std::string extText = Compact(ext);

    Json::Value root(Json::objectValue);
    for (const auto& [name, value] : strings) {
        root[name] = value;
    }
    for (const auto& [name, value] : ints) {
        root[name] = Json::UInt(static_cast<std::uint32_t>(value));
        // Integers join the string map so that one sorted walk signs both kinds; an integer
        // replaces a string of the same name in the body and in the signed text.
        strings[name] = std::to_string(value);
    }
    // Sent as text, not as a nested object, so the value in the body is the very string that is
    // signed.
    root["ext"] = extText;
    strings["ext"] = extText;
    if (!key.empty()) {
        std::string signed_;
        for (const auto& [name, value] : strings) {
            if (!signed_.empty()) {
                signed_ += "&";
            }
            signed_ += name + "=" + value;
        }
        signed_ += key;
        root["sign"] = GetDataMd5Hex(signed_.data(), signed_.size());
    }
    body = Compact(root) + "\n";
    return true;
}
