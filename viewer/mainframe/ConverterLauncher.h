// Starting the converter work mode as a new process of our own executable, on the page the user asked
// for and with the current drawing as its input: every argument is passed as one quoted argument and
// never through a shell; the drawing's path travels only inside the Base64 "--Data" block.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The converter's pages.
inline constexpr const wchar_t* kConvertToPdf = L"topdf";
inline constexpr const wchar_t* kConvertToImage = L"toimage";
inline constexpr const wchar_t* kConvertFromPdf = L"frompdf";
inline constexpr const wchar_t* kConvertFormat = L"cvtfmt";
inline constexpr const wchar_t* kConvertVersion = L"chgver";
inline constexpr const wchar_t* kConvertFromDxf = L"fromdxf";
inline constexpr const wchar_t* kConvertToT3 = L"tot3";

// The arguments of a converter start (without the program), in order.
std::vector<std::wstring> ConverterArguments(const std::wstring& page, const std::wstring& inputFile,
                                             const std::wstring& launcherId, const std::wstring& positionId);
// Starts our own executable with the arguments, each quoted on its own; false when it could not start.
bool StartOwnProgram(const std::vector<std::wstring>& arguments);
// The same, keeping the new process's handle (the caller closes it); null when it could not start.
void* StartOwnProgramProcess(const std::vector<std::wstring>& arguments);
// The box of a start that failed: the program file is missing or damaged.
void ShowStartFailure(void* owner);
// Starts the converter on a page; a failed start tells the user over owner.
bool StartConverter(void* owner, const std::wstring& page, const std::wstring& inputFile);
// The program started for the work modes; replaceable for tests (empty: our own executable).
void SetOwnProgramPathForTest(std::wstring path);
// The failure box of a start; replaceable for tests.
void SetStartFailureBoxForTest(std::function<void(const std::wstring& title, const std::wstring& text)> box);
