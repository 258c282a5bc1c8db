/*
 * Fills a combo box with a view's measure categories and passes the chosen category on to the
 * view's layer cache and the measure colour settings. Build takes one snapshot of the categories;
 * OpenManager takes one before and one after the manager runs, and updates the box and colours
 * from their differences. A choice in the box and a new current category from the manager both end
 * in TakeColorOf. Release ends the row's use by cutting the box's callback and dropping the view
 * and hub.
 */
#include "viewer/panels/measure/MeasureLayerRow.h"

#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// Being a function-local static, the runner is constructed on first use, so another source file
// can install its own during static initialisation, whatever the order.
MeasureLayerMgeRunner& Runner() {
    static MeasureLayerMgeRunner runner;
    return runner;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Resets current first, so a null view or a view without a layer cache gives an empty list and a
// default id, not the caller's old value.
MeasureLayerEntries ReadCategories(ICadViewWndBase* view, OdDbObjectId& current) {
    MeasureLayerEntries entries;
    current = OdDbObjectId();
    if (std::shared_ptr<CCadLayerCacheMge> layers = view ? view->GetLayerCacheMge() : nullptr) {
        layers->GetMeasureLayerInfos(entries);
        current = layers->GetCurrentMeasureLayerId();
    }
    return entries;
}

}  // namespace

void SetMeasureLayerMgeRunner(MeasureLayerMgeRunner runner) {
    Runner() = std::move(runner);
}

bool SameMeasureLayerLists(const MeasureLayerEntries& a, const MeasureLayerEntries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Entries are pointers that may be null: two nulls at one position match, a null against a
        // real entry does not.
        if (!a[i] || !b[i]) {
            if (a[i] != b[i]) {
                return false;
            }
            continue;
        }
        if (a[i]->id != b[i]->id || a[i]->name != b[i]->name || !(a[i]->color == b[i]->color)) {
            return false;
        }
    }
    return true;
}

// View, hub and sender are stored before the panel check, so without a panel there is no box, yet
// OnSelected and OpenManager can still work.
void CMeasureLayerRow::Build(CXFrame* panel, ICadViewWndBase* view, std::shared_ptr<CMeasureNormalParamMge> hub,
                             const void* sender) {
    m_view = view;
    m_hub = std::move(hub);
    m_sender = sender;
    if (!panel) {
        return;
    }
    OdDbObjectId current;
    const MeasureLayerEntries entries = ReadCategories(view, current);
    m_box = new CMeasureLayerCbB();
    m_box->SetDockType(kDockAbsolute2);
    m_box->SetMargin(RECT{0, 0, 0, 0}, false);
    m_box->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
    m_box->ApplyDefaultLook();
    // Items are narrower than the panel by a scaled 8: if 8 scales to 12, a panel 200 wide gets
    // items 188 wide.
    m_box->SetListItemSize(SIZE{LONG(panel->GetWidth()) - Scaled(8), Scaled(24)}, false);
    m_box->SetListPadding(RECT{4, 4, 4, 4}, true);
    m_box->SetListHotItemColor(0xEBE9E7);
    m_box->SetListSelItemColor(0xEBE9E7);
    m_box->SetLeftPadding(8);
    m_box->SetSwatchSize(14, 14);
    m_box->SetGap(8);
    m_box->TextColor = 0x333333;
    m_box->TextFontHeight = -12;
    // The handler captures a bare this, so it must not run once the row is gone; Release clears
    // it.
    m_box->SetSelChangedHandler([this](OdDbObjectId id) { OnSelected(id); });
    m_box->SetCurrentLayer(current);
    m_box->Create(panel, entries);
}

void CMeasureLayerRow::TakeColorOf(const OdDbObjectId& id) {
    std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
    if (!layers || !m_hub) {
        return;
    }
    // A ByLayer or ByBlock category colour is refused by the setters: the colours stay.
    const OdCmColor color = layers->GetLayerColor(id);
    m_hub->SetMeasureLineColor(m_sender, color);
    m_hub->SetMeasureTextColor(m_sender, color);
}

void CMeasureLayerRow::OnSelected(const OdDbObjectId& id) {
    std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
    if (!layers) {
        return;
    }
    layers->SetCurrentMeasureLayer(id);
    TakeColorOf(id);
}

// The runner returns nothing, so changes are found by comparing snapshots. Renaming a category
// that isn't current refills the box but leaves the measure colours; choosing another current one
// with the list unchanged only moves the selection and takes the colour.
void CMeasureLayerRow::OpenManager(HWND own, HWND host, const std::shared_ptr<CVisualizeDevice>& device) {
    OdDbObjectId before;
    const MeasureLayerEntries listBefore = ReadCategories(m_view, before);
    if (own) {
        ::EnableWindow(own, FALSE);
    }
    if (Runner()) {
        Runner()(host, m_view, device);
    } else {
        LogDebug(L"MeasureCfgWnd: the measure category manager is not part of this build");
    }
    // The window may have been destroyed while the manager ran, so the handle is checked again.
    if (own && ::IsWindow(own)) {
        ::EnableWindow(own, TRUE);
    }
    OdDbObjectId after;
    const MeasureLayerEntries listAfter = ReadCategories(m_view, after);
    bool rebuilt = false;
    if (m_box && !SameMeasureLayerLists(listBefore, listAfter)) {
        m_box->SetItems(listAfter, after);
        rebuilt = true;
    }
    if (after != before) {
        if (m_box) {
            m_box->SetCurrentLayer(after);
            if (!rebuilt) {
                m_box->SelectItem(after);
            }
        }
        // The colour of a category that stayed current is left alone, even when it was recoloured.
        TakeColorOf(after);
    }
}

void CMeasureLayerRow::Release() {
    // The callback goes before the reference, since another holder could keep the box alive.
    if (m_box) {
        m_box->SetSelChangedHandler(nullptr);
    }
    m_box = nullptr;
    m_view = nullptr;
    m_hub.reset();
}
