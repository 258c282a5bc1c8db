// MessageBoxW: a modal box with a caption, a text, an icon and a row of answer buttons, drawn by the
// platform in the program's look. The program may register a provider (its own skinned box); tests
// queue scripted answers or drive the drawn box with keys and clicks (ModalHook.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinUser.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// The answer's button id; 0 when the box could not be shown (a bad type: ERROR_INVALID_PARAMETER).
// A null caption is "错误", as on a Chinese system.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return MessageBoxW(owner, text, caption, type);
}

namespace np::win {

struct TMessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
};

// The button ids a box of this type offers, left to right; empty for an unknown type.
std::vector<int> MessageBoxButtons(UINT type);

// Returns the answer's button id.
using MessageBoxProvider = std::function<int(const TMessageBoxRequest&)>;
void SetMessageBoxProvider(MessageBoxProvider provider);

// Test hooks: answers the next boxes give in order, ahead of any provider and of the drawn box, and the
// requests they answered.
void PushScriptedMessageBoxAnswer(int answer);
void ClearScriptedMessageBoxAnswers();
std::vector<TMessageBoxRequest> TakeAnsweredMessageBoxRequests();

}  // namespace np::win
