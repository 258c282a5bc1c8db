// The reference manager: a modeless, resizable window beside the drawing view listing the external
// references of the view's drawing, with change path per row, new reference and bind all and save as.
// One at a time in the process; it moves with the main window and opens again where it was last.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/XScrollFrame.h"
#include "view/CadViewWndBase.h"
#include "viewer/panels/ViewManagerWndBase.h"
#include "viewer/panels/xref/XRefList.h"

inline constexpr IID IID_CCadXRefMgeWnd = np::MakeGuid("6C2E8A41-9D3B-4F57-A1E0-5B7D24C98E13");

class CCadXRefMgeWnd : public CViewManagerWndBase {
public:
    CCadXRefMgeWnd();
    ~CCadXRefMgeWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_CadXRefMgeWnd_Cls"; }

    static CCadXRefMgeWnd* Show(HWND host, ICadViewWndBase* view);
    static void Close();
    static CCadXRefMgeWnd* Current();
    static bool RememberedPosition(POINT& point);
    static void ForgetPosition();

    void Refresh();
    void OnRowEvent(int index, CXRefLItemEventType type);
    void ChangePath(int index);
    void NewXRef();
    void BindAllAndSaveAs();
    // The work behind the wait window; result as BindAllXRefsAndWrite gives it.
    void BindAllAndWrite(std::shared_ptr<std::wstring> path, std::shared_ptr<int> result);
    void FitToSize(int width, int height);
    void OnFollowMainFrame(RECT mainRect);
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);

    CCXRefList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_sfList.p; }
    CXFrame* Control(const wchar_t* name) const;
    const CadXRefList& References() const { return m_references; }
    int CurrentRow() const { return m_current; }
    SIZE NaturalSize() const { return SIZE{m_minWidth, m_minHeight}; }

private:
    HRESULT OnCreate() override;
    void OnUserSized(int width, int height) override;
    std::shared_ptr<POINT>& RememberedPlace() const override;
    bool OnSystemClose(LPARAM lParam) override;
    void Attach(HWND host, ICadViewWndBase* view);
    void SaveSize(int width, int height);

    TXEventObserverObj<CCadXRefMgeWnd> m_observer;
    XPtr<CXFrame> m_btnClose, m_btnNewXRef, m_btnBindAll, m_dpListRegion, m_dpLTName, m_dpLTStatus,
        m_dpLTSize, m_dpLTType, m_dpLTPath, m_dpLTOperate, m_dpVSeparator, m_dpHSeparator, m_dpList;
    XPtr<CXScrollFrame> m_sfList;
    XPtr<CCXRefList> m_list;
    CadXRefList m_references;
    int m_current = -1;
    int m_naturalNameWidth = 142;
    int m_naturalListHeight = 253;
    int m_rowHeight = 28;
};

// The save dialog bind all asks with (owner, folder of the drawing, proposed name; out: 0 when the
// folder is not writable) → the chosen path, empty when none. Tests put a stand-in here; null restores
// the program's dialog.
void SetXRefBindAllSaveDialog(std::function<std::wstring(HWND owner, const std::wstring& folder,
                                                         const std::wstring& name, int* writable)>
                                  dialog);

// The UI task that reports a written copy in the view's export-finished box.
void ShowBindAllResult(std::shared_ptr<std::wstring> path, int failed, ICadViewWndBase* view);

// Installs the reference windows behind the view's window host (the manager, the hint, the attach
// window) and registers their element classes. The viewer's start-up calls it.
void InstallXRefWndHost();
