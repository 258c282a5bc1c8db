// The signed parameter block with which the viewer starts the drawing comparer: the two drawings (as
// chosen and as loaded), their view windows and a time, Base64 of a JSON object with a signature over
// these values. The viewer writes it, the compare work mode reads and checks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct TCadCompareParam {
    std::wstring srcCadFile1;
    std::wstring realCadFile1;
    std::wstring srcCadFile2;
    std::wstring realCadFile2;
    std::int64_t cad1Wnd = 0;
    std::int64_t cad2Wnd = 0;
    std::int64_t time = 0;
    std::wstring sign;
};

// The signature of a block's values (32 lower-case hexadecimal digits). Paths are folded to lower case
// in A-Z only, the same on both sides whatever the locale.
std::wstring SignCompareParam(const TCadCompareParam& param);
// The "--param" value for a block; its sign is computed here.
std::string EncodeCompareParam(const TCadCompareParam& param);
// The block of a "--param" value, or null (with one log line) when it cannot be used.
std::shared_ptr<TCadCompareParam> ParseCompareParam(const std::string& value);
bool CheckCompareParamSign(std::shared_ptr<TCadCompareParam> param);
