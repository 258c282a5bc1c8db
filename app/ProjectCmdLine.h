// The parsed command line of a work mode, shared by start-up, the project factory and the work mode.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TProjectCmdLine {
    std::wstring workMode;
    std::wstring launcherId;
    std::wstring positionId;
    std::wstring project;
    std::vector<std::wstring> inputFiles;
    std::wstring func;
    // Every other key, upper-cased, key and value in UTF-8; a later pair replaces an earlier one.
    std::unordered_map<std::string, std::string> options;

    // Looks an option up by its key in any letter case ("--param", "--img", ...).
    std::string GetOption(const std::string& key) const;
    bool HasOption(const std::string& key) const;
};

std::shared_ptr<TProjectCmdLine> ParseProjectCmdLine(const std::wstring& cmdLine);
// Decodes a "--Data" value (Base64 of a UTF-8 JSON object) into the record; problems are only logged.
void DecodeCmdLineData(const std::wstring& value, TProjectCmdLine& record);
std::wstring EncodeCmdLineData(const std::wstring& inputFile, const std::wstring& launcherId,
                               const std::wstring& positionId);
