// JSON documents over JsonCpp: safe file replacement, typed readers that accept the kinds the
// program's documents actually hold, and 64-bit integers stored as decimal strings.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

bool LoadJsonFile(const std::wstring& path, Json::Value& value);
// Writes "<path>.write_cache" and moves it onto the target, so a failed save leaves the old file.
bool SaveJsonFile(const std::wstring& path, const Json::Value& value);
bool ParseJsonString(const std::string& utf8, Json::Value& value);
bool JsonToStyledString(const Json::Value& value, std::string& out);

void JsonSetWString(const std::wstring& text, Json::Value& value);
void JsonSetAnsiString(const std::string& ansiText, Json::Value& value);
void JsonSetInt64(std::int64_t number, Json::Value& value);

// Each reader returns true when it stored a result and leaves the output unchanged otherwise.
bool JsonGetBool(const Json::Value& value, bool& out);
bool JsonGetInt(const Json::Value& value, std::int32_t& out);
bool JsonGetUInt(const Json::Value& value, std::uint32_t& out);
bool JsonGetInt64(const Json::Value& value, std::int64_t& out);
bool JsonGetUInt64(const Json::Value& value, std::uint64_t& out);
bool JsonGetDouble(const Json::Value& value, double& out);
bool JsonGetAString(const Json::Value& value, std::string& out);
bool JsonGetWString(const Json::Value& value, std::wstring& out);
