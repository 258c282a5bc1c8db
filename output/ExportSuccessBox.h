// The box that reports a finished export and offers to open the written file or its folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/windows/ShellBox.h"

// What kind of file an export wrote: how "open file" opens it.
enum ExportSuccFileType : std::int32_t {
    kExportOtherFile = 0,
    kExportImageFile = 1,
    kExportPdfFile = 2,
    kExportDrawingFile = 3,
};

struct TExportSuccessBoxParam {
    std::wstring file;  // may be empty
    ExportSuccFileType kind = kExportOtherFile;
    std::wstring folder;  // with a trailing separator
    std::wstring title;
    std::wstring hint;
    std::int32_t showOpenFile = 1;
    // Replaces the box's own way of opening the file when set.
    std::function<void(ExportSuccFileType, const std::wstring&)> onOpenFile;
    // Non-zero: an open action also closes the box with result 1.
    std::int32_t autoClose = 0;
};

inline constexpr IID IID_CExportSuccessBox = np::MakeGuid("6BF59E75-EB0F-428F-8B4C-BF27D3C9D0B0");

class CExportSuccessBox : public CShellBox {
public:
    CExportSuccessBox();
    ~CExportSuccessBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ExportSuccessBox_Cls"; }

    // Result 1 (an open action with autoClose) or 2 (closed).
    static int Show(HWND owner, const std::wstring& file, ExportSuccFileType kind, const std::wstring& folder,
                    const std::wstring& title, const std::wstring& hint, int showOpenFile);
    static int ShowWithParam(HWND owner, const TExportSuccessBoxParam& param);

    int RunModal(HWND owner, const TExportSuccessBoxParam& param);
    void OpenFile();
    void OpenFolder();

    XPtr<CXFrame> BtnClose, BtnOpenFile, BtnOpenDstPath, StHint, StTitle;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    // One line when the hint fits its area; else wrapped to the area's width and centred in it.
    void FitHint(const std::wstring& hint);

    TExportSuccessBoxParam m_param;
};

// How the box reaches the desktop: "image", "pdf", "open" (any other file) or "folder" with the path
// ("folder" with a file selects it). Tests put a recorder here; null restores the desktop.
void SetExportSuccessShell(std::function<void(const std::wstring& how, const std::wstring& path)> shell);

// Runs one of those ways, through the recorder when one is set.
void RunExportShell(const std::wstring& how, const std::wstring& path);

// Registers the box (and the table export window) with the window factory.
void RegisterExportWindows();
