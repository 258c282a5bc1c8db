/*
 * Turns a work mode's command line into a record and packs launch data for the opposite direction.
 * ParseProjectCmdLine splits the text into key and value pairs, fills the named fields and keeps
 * the other pairs as options; a --Data value goes on to DecodeCmdLineData, which undoes what
 * EncodeCmdLineData builds. The option map is filled with upper-cased keys and the lookups
 * upper-case their argument, so both sides must change together. Callers get no failure result: a
 * bad --Data value leaves its fields as they were and parsing goes on.
 */
#include "app/ProjectCmdLine.h"

#include <algorithm>
#include <cctype>

#include "app/CmdLineParser.h"
#include "app/DebugLog.h"
#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

// Taking each byte as unsigned char matters for UTF-8 text: a byte above 127 could otherwise reach
// toupper as a negative value, which is undefined.
std::string UpperA(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
    return ToLowerW(a) == ToLowerW(b);
}

// The size test leaves a bare pair of quotes alone, so a value of "" keeps its two characters,
// while "a" (three characters) counts as quoted.
bool IsQuoted(const std::wstring& text) {
    return text.size() > 2 && text.front() == L'"' && text.back() == L'"';
}

}  // namespace

std::string TProjectCmdLine::GetOption(const std::string& key) const {
    // An absent key and a key with an empty value both give an empty string; HasOption tells them
    // apart.
    const auto it = options.find(UpperA(key));
    return it == options.end() ? std::string() : it->second;
}

bool TProjectCmdLine::HasOption(const std::string& key) const {
    return options.count(UpperA(key)) != 0;
}

std::shared_ptr<TProjectCmdLine> ParseProjectCmdLine(const std::wstring& cmdLine) {
    auto record = std::make_shared<TProjectCmdLine>();
    if (IsQuoted(cmdLine)) {
        // A command line that is one quoted path opens that drawing in the viewer.
        record->project = L"View";
        record->inputFiles.push_back(cmdLine.substr(1, cmdLine.size() - 2));
        return record;
    }
    CCmdLineParser parser(cmdLine);
    for (int i = 0; i < parser.GetCount(); ++i) {
        const std::wstring& key = parser.GetKey(i);
        std::wstring value = parser.GetValue(i);
        if (IsQuoted(value)) {
            value = value.substr(1, value.size() - 2);
        }
        if (EqualsNoCase(key, L"--Project")) {
            record->project = value;
        } else if (EqualsNoCase(key, L"--WorkMode")) {
            record->workMode = value;
        } else if (EqualsNoCase(key, L"--Data")) {
            // Decoding writes straight into the record: a second --Data adds another input file
            // but replaces the launcher and position ids.
            DecodeCmdLineData(value, *record);
        } else if (EqualsNoCase(key, L"--func")) {
            record->func = value;
        } else {
            // The key keeps its leading dashes: --img=a.png is stored under "--IMG" and found by
            // GetOption("--img").
            record->options[WideToUtf8(ToUpperW(key))] = WideToUtf8(value);
        }
    }
    if (record->project.empty()) {
        record->project = L"View";
    }
    return record;
}

namespace {
constexpr const char* kInputFileBytes = "input_file_bytes";
}  // namespace

// Undecodable Base64 or JSON returns before the record is touched. After that each member stands
// alone: a missing one is logged and skipped, and the others are still read.
void DecodeCmdLineData(const std::wstring& value, TProjectCmdLine& record) {
    const std::string base64 = WideToUtf8(value);
    const std::string json = Base64DecodeA(base64.c_str(), base64.size());
    if (json.empty()) {
        LogDebugLine(L"Deocde command line data param fail:[%s]", value.c_str());
        return;
    }
    Json::Value root;
    if (!ParseJsonString(json, root)) {
        LogDebugLine(L"Parse command line data param fail");
        return;
    }
    const struct {
        const char* member;
        const wchar_t* missingLine;
        int target;
    } members[] = {
        {"input_file", L"Command line data param missing [input_file]", 0},
        {"launcher_id", L"Command line data param missing [launcher_id]", 1},
        {"position_id", L"Command line data param missing [position_id]", 2},
    };
    for (const auto& m : members) {
        std::wstring text;
        // isObject has to come first, because isMember may not be asked of an array or a string.
        // For JSON such as [1], all three members are logged as missing.
        if (!root.isObject() || !root.isMember(m.member)) {
            LogDebugLine(L"%s", m.missingLine);
            continue;
        }
        JsonGetWString(root[m.member], text);
        // A file name that is not UTF-8 travels as its bytes beside its shown form.
        if (m.target == 0 && root.isMember(kInputFileBytes) && root[kInputFileBytes].isString()) {
            const std::string encoded = root[kInputFileBytes].asString();
            const std::string bytes = Base64DecodeA(encoded.c_str(), encoded.size());
            // The byte form replaces the shown name only if it decodes to something; otherwise the
            // text read from input_file stays.
            if (!bytes.empty()) {
                text = np::WideFromPathBytes(bytes);
            }
        }
        if (m.target == 0) {
            record.inputFiles.push_back(text);
        } else if (m.target == 1) {
            record.launcherId = text;
        } else {
            record.positionId = text;
        }
    }
}

std::wstring EncodeCmdLineData(const std::wstring& inputFile, const std::wstring& launcherId,
                               const std::wstring& positionId) {
    Json::Value root(Json::objectValue);
    JsonSetWString(inputFile, root["input_file"]);
    // JSON text is UTF-8: a file name with bytes that are not (kept as escapes in the wide path) goes
    // as those bytes too, or the worker would look for a name with U+FFFD in it.
    const std::string bytes = np::PathBytesFromWide(inputFile);
    // A name that survives the trip from bytes through UTF-8 back to wide text needs no byte form,
    // so ordinary names add no extra member.
    if (Utf8ToWide(bytes) != inputFile) {
        root[kInputFileBytes] = Base64EncodeA(bytes.data(), bytes.size());
    }
    JsonSetWString(launcherId, root["launcher_id"]);
    JsonSetWString(positionId, root["position_id"]);
    std::string json;
    JsonToStyledString(root, json);
    if (json.empty()) {
        return {};
    }
    return Utf8ToWide(Base64EncodeA(json.data(), json.size()));
}
