// The frame's compare command: two open drawings are chosen in the launch window, each view writes a
// temporary copy, and the compare sessions start the comparer with them.
#include <memory>

#include "app/PVConfigMgr.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "platform/core/FileSystem.h"
#include "platform/win/WinUser.h"
#include "view/CadDoc.h"
#include "view/CadView.h"
#include "viewer/docframe/CadCmpSelFileWnd.h"
#include "viewer/docframe/CadCompareMge.h"
#include "viewer/docframe/MDIDocFrame.h"

namespace {

// "(layout)" of the layout the document shows; the model space is "模型".
std::wstring LayoutLabel(CCadDoc* doc) {
    std::wstring name = L"模型";
    if (CCadView* view = doc->GetView()) {
        std::vector<std::wstring> names;
        const int index = view->GetLayoutNames(names);
        // Index 0 and a negative or too large index keep the default name. With three names, index
        // 2 gives the third name in brackets, while 0 or 3 gives "(模型)".
        if (index > 0 && index < int(names.size())) {
            name = names[size_t(index)];
        }
    }
    return L"(" + name + L")";
}

}  // namespace

// Counts tabs and explains a refusal; RunCompareSelection counts again, this time documents that
// have a view, and gives up silently below two.
void CMDIDocFrame::StartCompare() {
    if (m_tabs.size() < 2) {
        ShowNormalMsgBox(GetHwnd(), L"图纸对比条件不足", L"请至少先打开两张图纸来进行对比", 0);
        return;
    }
    RunCompareSelection();
}

void CMDIDocFrame::RunCompareSelection() {
    CCadCompareMge& sessions = CCadCompareMge::GetInstance();
    // An active drawing that already belongs to a comparison ends the command here, before any
    // window opens.
    if (m_active && sessions.ActivateDocCouple(m_active->GetDocId())) {
        return;
    }
    // These three lists run in parallel: one index names the same drawing in each, and the
    // window's selections are such indexes.
    std::vector<CCadDoc*> docs;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> labels;
    unsigned first = 0;
    for (CCadDoc* doc : GetDocumentsInTabOrder()) {
        if (!doc || !doc->GetView()) {
            continue;
        }
        if (doc == m_active.p) {
            // Taken before the push, so it is the position in docs and not the tab number; tabs
            // skipped above don't count.
            first = unsigned(docs.size());
        }
        docs.push_back(doc);
        paths.push_back(doc->GetPath());
        labels.push_back(LayoutLabel(doc));
    }
    if (docs.size() < 2) {
        return;
    }
    // Proposes the previous drawing, wrapping round at the start: of three, first 0 gives second
    // 2, and first 2 gives second 1. With at least two drawings the two differ.
    const unsigned second = first == 0 ? unsigned(docs.size() - 1) : first - 1;

    HWND mainWindow = GetHwnd();
    RegisterControlClasses();
    XPtr<CCadCmpSelFileWnd> wnd(new CCadCmpSelFileWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(mainWindow, &r, nullptr, WS_POPUP, 0);
    const int result = wnd->ShowModal(BoxOwner(mainWindow), paths, labels, first, second);
    if (result != 1) {
        return;
    }
    const unsigned a = wnd->GetFirstSelection();
    const unsigned b = wnd->GetSecondSelection();
    if (a == b) {
        ShowNormalMsgBox(
            mainWindow, L"对比的图纸是同一张图纸",
            L"你选择的两张图纸为同一张已打开图纸，请重新选择其它不同的图纸来比较。若你想比较同一图纸的不同"
            L"区域，请先打开目标图纸两次，再使用图纸对比功能。",
            0);
        return;
    }
    const bool allowMore = CPVConfigMgr::GetInstance()->allowmorecadcmpwnd != 0;
    // Both selections were read out above, so the window can be released before the copies are
    // written.
    wnd = nullptr;
    CCadDoc* doc1 = a < docs.size() ? docs[a] : docs.front();
    CCadDoc* doc2 = b < docs.size() ? docs[b] : docs.front();
    if (sessions.ActivateCouple(doc1->GetDocId(), doc2->GetDocId())) {
        return;
    }
    auto request = std::make_shared<TCadCompareRequest>();
    request->doc1 = doc1->GetDocId();
    request->wnd1 = reinterpret_cast<std::int64_t>(doc1->GetView()->GetHwnd());
    request->src1 = doc1->GetPath();
    request->real1 = doc1->GetView()->SaveTempCopy();
    // The second copy is tried once the first exists, so a failure leaves at most one temporary
    // file to remove.
    if (!request->real1.empty()) {
        request->doc2 = doc2->GetDocId();
        request->wnd2 = reinterpret_cast<std::int64_t>(doc2->GetView()->GetHwnd());
        request->src2 = doc2->GetPath();
        request->real2 = doc2->GetView()->SaveTempCopy();
        if (!request->real2.empty()) {
            sessions.StartCompare(request, allowMore, mainWindow);
            return;
        }
        // Nothing will take over the first copy now, so it is deleted before the failure message.
        DeleteFileW(request->real1.c_str());
    }
    ShowNormalMsgBox(mainWindow, L"对比图纸失败", L"生成比对临时文件失败，请稍后重试。", 1);
}
