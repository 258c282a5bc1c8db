// The measure category row of the three measure settings windows: the category box inside
// "dpMeasureLayers", whose choice makes a category current and gives its colour to measure lines and
// texts, and the exchange with the category manager, after which the box follows what changed there.
#pragma once

#include <functional>
#include <memory>

#include "controls/MeasureLayerCbB.h"
#include "platform/core/WinTypes.h"
#include "ui/core/XFrame.h"

class CMeasureNormalParamMge;
class CVisualizeDevice;
class ICadViewWndBase;

// Runs the modal category manager over host; installed by the manager's own code. Until then a run
// logs one line and changes nothing.
using MeasureLayerMgeRunner =
    std::function<void(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device)>;
void SetMeasureLayerMgeRunner(MeasureLayerMgeRunner runner);

// Same count and, in order, the same layer, display name (case counts) and colour; the off flag is
// not compared.
bool SameMeasureLayerLists(const MeasureLayerEntries& a, const MeasureLayerEntries& b);

class CMeasureLayerRow {
public:
    // Builds the box inside panel from the view's categories; sender is the window that owns the row.
    void Build(CXFrame* panel, ICadViewWndBase* view, std::shared_ptr<CMeasureNormalParamMge> hub,
               const void* sender);
    // The category becomes current and its colour the measure line and text colour.
    void OnSelected(const OdDbObjectId& id);
    // Disables own while the manager runs over host, then follows the changed list or current category.
    void OpenManager(HWND own, HWND host, const std::shared_ptr<CVisualizeDevice>& device);
    CMeasureLayerCbB* Box() const { return m_box.p; }
    void Release();

private:
    void TakeColorOf(const OdDbObjectId& id);

    XPtr<CMeasureLayerCbB> m_box;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    const void* m_sender = nullptr;
};
