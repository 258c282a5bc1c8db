// What the view's commands start a moment later on the UI thread: tools by id, the measure settings
// windows beside the view, the extractions, the reactions to layer changes and the distance pick of
// the settings window.
#include <vector>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "controls/DimScaleSettingBox.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/ExportTextRegion.h"
#include "view/ViewHostWindows.h"

void CCadView::ToggleTool(int toolId) {
    if (!IsRegistered(this) || !m_editor) {
        return;
    }
    if (m_editor->GetActiveToolId() == toolId) {
        FlushAndCancel();
        return;
    }
    AdvanceOperationStamp();
    if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        try {
            editor->StartTool(toolId);
        } catch (const OdError& e) {
            // The editor has brought pan back already.
            LogDebugLine(L"Start tool %d failed:%ls", toolId, e.description().c_str());
        }
    }
}

void CCadView::StartMeasureTool(int toolId) {
    if (!IsRegistered(this) || !m_editor) {
        return;
    }
    AdvanceOperationStamp();
    if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        try {
            editor->StartTool(toolId);
        } catch (const OdError& e) {
            LogDebugLine(L"Start tool %d failed:%ls", toolId, e.description().c_str());
        }
    }
    ShowMeasureCfgForTool(toolId);
}

void CCadView::ShowMeasureCfgForTool(int toolId) {
    switch (toolId) {
        case 102:
            ShowMeasureNormalCfg(1);
            return;
        case 105:
            ShowMeasureNormalCfg(2);
            return;
        case 103:
        case 104:
        case 108:
        case 111:
            ShowMeasureNormalCfg(0);
            return;
        case 113:
            ShowMeasureNormalCfg(3);
            return;
        case 106:
            ShowMeasureCircleCfg(1);
            return;
        case 107:
            ShowMeasureCircleCfg(0);
            return;
        case 109:
            ShowMeasureRegionCfg(1);
            return;
        case 110:
            ShowMeasureRegionCfg(0);
            return;
        default:
            return;
    }
}

namespace {

bool IsOpenFromThisView(CXFrame* mine, ECadSideWindow kind) {
    return mine && mine == GetCadViewWindowHost()->CurrentInstance(kind);
}

}  // namespace

void CCadView::ShowMeasureNormalCfg(int mode) {
    const ECadSideWindow kind = ECadSideWindow::MeasureNormalCfg;
    // Open already: shown again only for another mode.
    if (IsOpenFromThisView(m_sideWindows[int(kind)], kind) &&
        GetCadViewWindowHost()->CurrentMode(kind) == mode) {
        return;
    }
    OpenMeasureCfg(kind, mode);
}

void CCadView::ShowMeasureCircleCfg(int mode) {
    if (!IsOpenFromThisView(m_sideWindows[int(ECadSideWindow::MeasureCircleCfg)],
                            ECadSideWindow::MeasureCircleCfg)) {
        OpenMeasureCfg(ECadSideWindow::MeasureCircleCfg, mode);
    }
}

void CCadView::ShowMeasureRegionCfg(int mode) {
    if (!IsOpenFromThisView(m_sideWindows[int(ECadSideWindow::MeasureRegionCfg)],
                            ECadSideWindow::MeasureRegionCfg)) {
        OpenMeasureCfg(ECadSideWindow::MeasureRegionCfg, mode);
    }
}

void CCadView::ShowMeasureCountWnd() {
    if (!IsRegistered(this) || !m_device) {
        return;
    }
    TCadSideWindowArgs args;
    args.offset = SideOffset(20);
    OpenSideWindow(ECadSideWindow::MeasureStatistics, args);
}

void CCadView::OpenMeasureCfg(ECadSideWindow kind, int mode) {
    if (!m_editor || !m_hub) {
        return;
    }
    TCadSideWindowArgs args;
    args.offset = SideOffset(4);
    args.hub = m_hub;
    args.mode = mode;
    OpenSideWindow(kind, args);
}

void CCadView::StartTextExtraction(bool wholeDrawing) {
    if (!IsRegistered(this)) {
        return;
    }
    if (wholeDrawing) {
        GetCadViewDialogHost()->ShowExportText(GetHostHwnd(), GetDatabase(), GetActiveGsView(), nullptr);
        return;
    }
    StartSelectWindowRect(
        [this](std::shared_ptr<TSelectedWindowRect> picked) { OnExportTextWindowPicked(picked); });
}

void CCadView::OnExportTextWindowPicked(std::shared_ptr<TSelectedWindowRect> picked) {
    const std::uint64_t serial = m_serial;
    // Not inside the pick tool that calls back.
    PostUITask([this, serial, picked] {
        if (IsLive(this, serial)) {
            ExportTextInWindow(picked);
        }
    });
}

void CCadView::ExportTextInWindow(std::shared_ptr<TSelectedWindowRect> picked) {
    if (m_editor) {
        FlushAndCancel();
    }
    OdGsViewPtr view = GetActiveGsView();
    std::shared_ptr<TExportTextSelectRect> region =
        picked ? MakeExportTextRegion(view.get(), *picked) : nullptr;
    GetCadViewDialogHost()->ShowExportText(GetHostHwnd(), GetDatabase(), view, region);
}

void CCadView::OnLayerCacheChanged() {
    InvalidateModel(false);
    Invalidate(true);
}

void CCadView::OnLayerCacheEvent(int event, const OdDbObjectId& layerId, std::size_t) {
    // Layer edits are not counted as drawing changes here: the program's own measure layers are made
    // and coloured through the same cache when a drawing is first shown, and an untouched drawing
    // would then ask to be saved on close.
    if (event != kLayerOff && event != kLayerFrozen && event != kLayerLocked) {
        return;
    }
    // Told by the layer's own mark: asking the cache for its measure layers would make missing ones,
    // inside whatever undo step the layer edit is part of.
    bool isMeasureLayer = m_layerCache && !m_layerCache->GetMeasureLayerName(layerId).empty();
    if (!isMeasureLayer) {
        try {
            OdDbLayerTableRecordPtr layer =
                OdDbLayerTableRecord::cast(layerId.openObject(OdDb::kForRead).get());
            std::wstring code, name;
            bool current = false;
            isMeasureLayer = !layer.isNull() && ReadMeasureLayerXData(layer.get(), code, name, current);
        } catch (const OdError&) {
            isMeasureLayer = false;  // still open for the edit: not readable now
        }
    }
    if (isMeasureLayer && m_viewEvent) {
        m_viewEvent(AreMarkupsVisible() ? kDocViewMarkupsShown : kDocViewMarkupsHidden);
    }
}

// ---------------------------------------------------------------------------------------------------
// The settings window's distance pick for the drawing scale

void CCadView::StartSettingsDistancePick(int reopen, std::shared_ptr<TPVSettingData> settings) {
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    if (!IsRegistered(this) || !editor) {
        return;
    }
    const std::uint64_t serial = m_serial;
    editor->StartProportionLine([this, serial, reopen, settings](std::shared_ptr<OdGeLineSeg3d> line) {
        // Not inside the tool that calls back: the result is applied as a task of its own.
        PostUITask([this, serial, reopen, settings, line] {
            if (IsLive(this, serial)) {
                ApplySettingsDistance(reopen, settings, line);
            }
        });
    });
}

void CCadView::ApplySettingsDistance(int reopen, std::shared_ptr<TPVSettingData> settings,
                                     std::shared_ptr<OdGeLineSeg3d> line) {
    if (!IsRegistered(this) || !settings) {
        return;
    }
    if (m_editor) {
        m_editor->FlushWheelZoom();
        m_editor->CancelTool();
        InvalidateModel(false);
        Invalidate(true);
    }
    if (line) {
        const double length = line->startPoint().distanceTo(line->endPoint());
        CDimScaleSettingBox::Show(GetHostHwnd(), settings, length);
    }
    if (reopen == 1) {
        ShowSettings(settings, 3);
    } else {
        CPVConfigMgr::GetInstance()->SetSettingData(settings);
        CPVConfigMgr::GetInstance()->Save();
    }
}
