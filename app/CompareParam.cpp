#include "app/CompareParam.h"

#include <json/json.h>

#include <cinttypes>
#include <cstdio>

#include "app/DebugLog.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"
#include "platform/core/CrtString.h"

namespace {

// The one signing text of the block, shared by the viewer's writer and the comparer's reader.
constexpr const char kCompareSigningText[] = "QzCadCmpParamSign2019Rv";
static_assert(sizeof(kCompareSigningText) - 1 == 23);

constexpr const char* kMembers[] = {"SrcCadFile1",  "RealCadFile1", "Cad1Wnd", "SrcCadFile2",
                                    "RealCadFile2", "Cad2Wnd",      "Time",    "Sign"};

std::string FoldedUtf8(std::wstring path) {
    for (wchar_t& c : path) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return WideToUtf8(path);
}

}  // namespace

std::wstring SignCompareParam(const TCadCompareParam& p) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%" PRId64 "%" PRId64 "%" PRId64, p.cad1Wnd, p.cad2Wnd, p.time);
    const std::string text = FoldedUtf8(p.srcCadFile1) + FoldedUtf8(p.realCadFile1) +
                             FoldedUtf8(p.srcCadFile2) + FoldedUtf8(p.realCadFile2) + numbers +
                             kCompareSigningText;
    return Utf8ToWide(GetDataMd5Hex(text.data(), text.size()));
}

std::string EncodeCompareParam(const TCadCompareParam& param) {
    Json::Value root(Json::objectValue);
    root["SrcCadFile1"] = WideToUtf8(param.srcCadFile1);
    root["RealCadFile1"] = WideToUtf8(param.realCadFile1);
    JsonSetInt64(param.cad1Wnd, root["Cad1Wnd"]);
    root["SrcCadFile2"] = WideToUtf8(param.srcCadFile2);
    root["RealCadFile2"] = WideToUtf8(param.realCadFile2);
    JsonSetInt64(param.cad2Wnd, root["Cad2Wnd"]);
    JsonSetInt64(param.time, root["Time"]);
    root["Sign"] = WideToUtf8(SignCompareParam(param));
    const std::string json = Json::StyledWriter().write(root);
    return Base64EncodeA(json.data(), json.size());
}

std::shared_ptr<TCadCompareParam> ParseCompareParam(const std::string& value) {
    const std::string json = Base64DecodeA(value.data(), value.size());
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (json.empty() || !reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
        LogDebugLine(L"Parse compare param fail");
        return nullptr;
    }
    if (!root.isNull() && !root.isObject()) {
        LogDebugLine(L"compare param empty");
        return nullptr;
    }
    for (const char* member : kMembers) {
        if (root.isNull() || !root.isMember(member)) {
            LogDebugLine(L"compare param miss field");
            return nullptr;
        }
    }
    auto param = std::make_shared<TCadCompareParam>();
    JsonGetWString(root["SrcCadFile1"], param->srcCadFile1);
    JsonGetWString(root["RealCadFile1"], param->realCadFile1);
    JsonGetWString(root["SrcCadFile2"], param->srcCadFile2);
    JsonGetWString(root["RealCadFile2"], param->realCadFile2);
    JsonGetInt64(root["Cad1Wnd"], param->cad1Wnd);
    JsonGetInt64(root["Cad2Wnd"], param->cad2Wnd);
    JsonGetInt64(root["Time"], param->time);
    JsonGetWString(root["Sign"], param->sign);
    return param;
}

bool CheckCompareParamSign(std::shared_ptr<TCadCompareParam> param) {
    return param && _wcsicmp(SignCompareParam(*param).c_str(), param->sign.c_str()) == 0;
}
