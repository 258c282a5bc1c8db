// What the PDF and image export settings windows share: the colour, background and lineweight groups,
// the lineweight value with its edit, the page tool over a list of drawing files, the preview sheet,
// and the ending of the window. Every change is written into the opener's settings record and saved in
// the viewer configuration at once; there is no cancel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/QZGpBitmap.h"
#include "app/QZImageData.h"
#include "app/windows/ShellBox.h"
#include "kit/db/CmColor.h"

class CXCheckBox;
class CXComboBox;
class CXEdit;
class CXStatic;

class CExportCfgWndBase : public CShellBox {
public:
    // The ends of the modal run besides OK (1) and close (2).
    static constexpr int kFrameOutputResult = -1;

    CExportCfgWndBase(std::wstring skinFile, std::string element);
    ~CExportCfgWndBase() override;

    // Whether the skin held every named element; a window without them never runs.
    bool Refused() const { return m_refused; }
    int CurrentPage() const { return m_pageIndex; }
    const std::vector<std::wstring>& Pages() const { return m_pages; }
    const std::shared_ptr<CQZGpBitmap>& Preview() const { return m_preview; }

    // The named elements, held while the window lives (null only in a refused window).
    XPtr<CXFrame> BtnClose, DpLineWeightVRegion, BtnAddLWValue, DpLineWeightValue, BtnDecLWValue, BtnOK,
        BtnDiscernViewRect, DpPageTool, BtnFirstPage, BtnPriorPage, BtnNextPage, BtnLastPage, DpPageNum, DpPreview,
        DpPaper, DpCadImage;
    XPtr<CXCheckBox> CkLCTrueClr, CkLCBlackWhite, CkLCGray, CkBCBlack, CkBCWhite, CkDisableLW, CkEnableLW;
    XPtr<CXStatic> StLineWeightValue, StPageNum, StMakePreviewHint;
    XPtr<CXEdit> EdLineWeightValue, EdPageNum;

    // The steps the handlers run, open to tests that drive them as the events would.
    void ShowLineWeightValue(double value);
    void CommitLineWeightEdit();
    void CommitPageEdit();
    void UpdatePageLabel();
    void ShowPage(int index);
    void ShowGeneratingHint();
    void ShowPreview(std::shared_ptr<CQZGpBitmap> picture);
    // The preview's target: the sheet's parent less a margin of 8 (scaled) on every side.
    SIZE PreviewTargetSize();
    // The skin's rectangle, centred on the owner.
    void PlaceOverOwnerForRun() { PlaceOverOwner(); }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

    // The window's settings record, seen through its three shared fields.
    virtual int& ColorMode() = 0;
    virtual ODCOLORREF& Background() = 0;
    virtual double& LineWeight() = 0;
    // Stores a field under the window's key and saves the configuration.
    enum class Field { kColorMode, kBackground, kLineWeight, kPaper, kPortrait, kQuality, kExtension };
    virtual void StoreField(Field field) = 0;
    // The window's own elements: their names (looked up with the shared ones), binding, events.
    virtual std::vector<const wchar_t*> OwnElementNames() const = 0;
    virtual void BindOwnElements() = 0;
    virtual bool OnOwnEvent(int id, CXElement* sender, INT_PTR param) = 0;
    // After a change: PDF previews wait a millisecond behind the hint, images render at once.
    virtual void OnChangeApplied() = 0;
    // The exporter of page index of the list; null preview when there is none.
    virtual void MakePageExporter(int index) = 0;
    virtual std::shared_ptr<CQZImageData> RenderPicture(int width, int height) = 0;
    // Shows the fields that both windows have, correcting those outside their values.
    void ApplySharedParams();
    void SchedulePreview(UINT delayMs);
    // Stores the field and renews the preview as the window does after a change.
    void ApplyChange(Field field);
    void RenderAndShowPreview();
    void PreparePageTool(bool fileList);
    // Checks the box of a group whose current box it becomes.
    static void Check(CXCheckBox* box, bool checked);
    bool Is(const XPtr<CXFrame>& control, CXElement* sender) const;
    template <class T>
    bool Is(const XPtr<T>& control, CXElement* sender) const {
        return control && sender == static_cast<CXElement*>(control.p);
    }
    // The pair rule: the partner goes off; value set and stored unless it already matched.
    bool OnPairBox(CXCheckBox* box, CXCheckBox* partner);
    // The group rule for a group with a current box; answers whether the box became current.
    bool OnGroupBox(CXCheckBox* box, CXCheckBox*& current);
    void BeginEdit(CXStatic* label, CXEdit* edit);
    // The live window of the concrete class: a timer acts only while its window is that one, and asks
    // without touching its window, which may be gone.
    using LiveWindow = CExportCfgWndBase* (*)();
    virtual LiveWindow LiveWindowOfClass() const = 0;
    XPtr<CXComboBox> MakeComboBox(CXFrame* host, const std::vector<std::wstring>& texts);

    CXCheckBox* m_currentColorBox = nullptr;
    std::vector<std::wstring> m_pages;
    int m_pageIndex = -1;
    bool m_refused = false;

private:
    void OnColorMode(CXCheckBox* box);
    void OnLineWeightSwitch(CXCheckBox* box);
    void StepLineWeight(int tenths);
    void OnEditChar(CXEdit* edit, INT_PTR param, bool allowPoint);
    void OnLineWeightTextChanged();

    std::shared_ptr<CQZGpBitmap> m_preview;
};

// The modal run of both windows in either mode: a window whose skin was refused ends at once as
// closed, without running.
template <class TWnd, class Prepare>
int RunExportCfgWnd(HWND parent, XPtr<TWnd>* out, Prepare prepare) {
    XPtr<TWnd> wnd = TWnd::Make(BoxOwner(parent));
    if (out)
        *out = wnd;
    if (!wnd->HasSkin() || wnd->Refused() || !wnd->m_hWnd) {
        if (wnd->m_hWnd)
            ::DestroyWindow(wnd->m_hWnd);
        return kModalCancel;
    }
    prepare(wnd.p);
    wnd->PlaceOverOwnerForRun();
    return wnd->DoModal(BoxOwner(parent), parent ? TRUE : FALSE, SW_SHOW);
}
