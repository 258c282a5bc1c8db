/*
 * Builds the revision cloud settings window and carries each change of its controls straight to
 * the shared parameter hub, or to the stored configuration for shape and arc length when there is
 * no hub. Show prepares the window, has it made and only then subscribes it to the hub. From there
 * control events arrive in OnOwnControl and OnColorPicked, and changes made elsewhere arrive in
 * OnParamChanged. The markup flag set in Show decides throughout whether the colour box stands for
 * the markup cloud colour or for the drawing's current one.
 */
#include "viewer/panels/toolcfg/CloudLineCfgWnd.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/PVConfigMgr.h"
#include "draw/ToolParamsForCfg.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// Both bounds are given to the edit as its range and applied again on commit; the lower one also
// replaces an empty or non-finite entry.
constexpr double kMinArcLength = 0.01;
constexpr double kMaxArcLength = 10000000.0;

}  // namespace

// Returns null if the window or its root frame cannot be made, after closing the half-made
// instance. The hub subscription comes after that check, so a failed window is never subscribed.
CCloudLineCfgWnd* CCloudLineCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                         std::shared_ptr<CVisualizeDevice> device,
                                         std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                         std::shared_ptr<CMeasureNormalParamMge> hub, int markup) {
    XPtr<CCloudLineCfgWnd> window = TToolCfgWndInstance<CCloudLineCfgWnd>::Begin();
    // Set before the window is made, because BuildContent chooses the rows, the sample layer and
    // the colour by it.
    window->m_markup = markup ? 1 : 0;
    // The cloud tool has no record of its own: the window edits the drawing's current line settings.
    OdDbDatabasePtr db = view ? view->GetDatabase() : OdDbDatabasePtr();
    // The record takes its copy of the hub pointer here; the next statement moves hub away, so the
    // two cannot be swapped.
    auto current = std::make_shared<CDENormalLineParamForCfg>(db, hub);
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), std::move(current));
    if (!window->MakeNative(host) || !window->GetRootFrame()) {
        LogDebug(L"CloudLineCfgWnd: the window could not be made");
        Close();
        return nullptr;
    }
    window->SubscribeHub();
    window->PlaceAndShow(host, topOffset, 0, false);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

// Fills the window from the stored settings. Controls missing from the skin stay null, which is
// why each block tests its own.
void CCloudLineCfgWnd::BuildContent() {
    // The lineweight sample shows the layer the clouds go on.
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    OdDbObjectId sampleLayer = db ? db->getCLAYER() : OdDbObjectId();
    std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
    // Markup clouds take the dimension layer, which is created if need be. If none comes back, the
    // sample stays on the current layer.
    if (m_markup && layers) {
        const OdDbObjectId dimension = layers->FindOrCreateDimensionLayer();
        if (!dimension.isNull()) {
            sampleLayer = dimension;
        }
    }
    // The linetype cache is read once, on the first box that lists the drawing's linetypes.
    BuildLineRows(!m_markup, sampleLayer);
    // The rows are built first and the colour is then replaced by the hub's markup cloud colour.
    if (m_colorBox && m_markup && m_hub) {
        m_colorBox->SetColor(m_hub->GetCloudLineColor());
    }

    // The stored number is an index into kCloudShapeNames: 0 free, 1 rectangle, 2 circle. It must
    // be in range before it picks the list's text below.
    int shape = CPVConfigMgr::GetInstance()->cloudlinetype;
    if (shape < 0 || shape > 2) {
        // A stored shape outside the list is repaired to the rectangle.
        shape = 1;
        if (m_hub) {
            m_hub->SetCloudLineType(this, 1);
        } else {
            CPVConfigMgr::GetInstance()->cloudlinetype = 1;
        }
    }
    m_shapePanel = Bind(L"dpCLType");
    if (m_shapePanel) {
        m_shapeList = new CXComboBox();
        m_shapeList->SetDockType(kDockFill);
        ApplyComboBoxLook(m_shapeList.p);
        m_shapeList->SetItemHeight(GetDpiScale()->ScaleValue(24));
        m_shapeList->SetMaxVisibleItems(10);
        for (const wchar_t* name : kCloudShapeNames) {
            m_shapeList->AddString(name);
        }
        m_shapeList->SetText(kCloudShapeNames[shape]);
        m_shapePanel->AddChild(static_cast<CXFrame*>(m_shapeList.p));
        // Observed only after the list is filled and its text set, so that setting the initial
        // value is not taken for a user's pick.
        Observe(m_shapeList.p, kComboTextChanged);
    }
    m_arcLengthGroup = Bind(L"dpArcLenSetting");
    m_autoCheck = BindAs<CXCheckBox>(L"ckAutoSetting", 400);
    if (m_autoCheck) {
        // Without a hub the box starts unchecked.
        m_autoCheck->CheckValue = m_hub && m_hub->IsAutoCloudArcLength() ? kChecked : kUnchecked;
        m_autoCheck->ApplyStateImages();
    }
    m_arcLengthPanel = Bind(L"dpArcLenValue");
    if (m_arcLengthPanel) {
        m_arcLengthEdit = new CQZEditEx();
        SetUpEdit(m_arcLengthEdit.p);
        m_arcLengthEdit->SetRealRange(std::make_shared<double>(kMinArcLength),
                                      std::make_shared<double>(kMaxArcLength));
        m_arcLengthEdit->Create(m_arcLengthPanel.p, CQZEditEx::kReal);
        m_arcLengthEdit->SetCursorType(3);
        ShowArcLength();
        Observe(m_arcLengthEdit.p, kEditExCommit);
    }
    // Comes last because it works on the group, the panel and the check box bound above.
    EnableForShape(shape);
}

void CCloudLineCfgWnd::ShowArcLength() {
    if (m_arcLengthEdit && m_hub) {
        m_arcLengthEdit->SetRealValue(double(m_hub->GetCloudArcLength()));
    }
}

// A free cloud (0) takes no arc length, so the whole group is switched off. For the other shapes
// the group is on, and the value panel is open only while the automatic box is unchecked.
void CCloudLineCfgWnd::EnableForShape(int shape) {
    if (m_arcLengthGroup) {
        m_arcLengthGroup->SetEnable(shape != 0);
    }
    if (shape != 0 && m_arcLengthPanel) {
        m_arcLengthPanel->SetEnable(!IsChecked(m_autoCheck.p));
    }
}

// Returns true for events handled here, even when nothing is stored, and false for those of other
// controls.
bool CCloudLineCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR) {
    if (m_shapeList && sender == static_cast<CXElement*>(m_shapeList.p) && id == kComboTextChanged) {
        // The list reports text, so the shape is found by name: the third name gives 2. A text
        // that matches no entry gives a negative index and changes nothing. The 3 must match the
        // length of kCloudShapeNames.
        const int shape = IndexOfName(m_shapeList->GetText(), kCloudShapeNames, 3);
        if (shape < 0) {
            return true;
        }
        if (m_hub) {
            // Passing this names the window as the source of the change, unlike the arc length
            // below, which passes null to be told as well.
            m_hub->SetCloudLineType(this, shape);
        } else {
            CPVConfigMgr::GetInstance()->cloudlinetype = shape;
        }
        if (m_arcLengthGroup) {
            m_arcLengthGroup->SetEnable(shape != 0);
        }
        return true;
    }
    if (m_autoCheck && sender == static_cast<CXElement*>(m_autoCheck.p) && id == 400) {
        const bool on = IsChecked(m_autoCheck.p);
        if (m_arcLengthPanel) {
            m_arcLengthPanel->SetEnable(!on);
        }
        if (m_hub) {
            m_hub->SetAutoCloudArcLength(this, on);
        }
        // The hub already knows the automatic mode by now, so the length read back is the one it
        // holds in that mode. When the box is cleared, the shown value stays as the starting point
        // for typing.
        if (on) {
            ShowArcLength();
        }
        return true;
    }
    if (m_arcLengthEdit && sender == static_cast<CXElement*>(m_arcLengthEdit.p) && id == kEditExCommit) {
        // The field keeps its value within its bounds; an emptied field counts as its lower bound.
        double value = m_arcLengthEdit->RealValue ? *m_arcLengthEdit->RealValue : kMinArcLength;
        // Needed before the clamp: a NaN would pass through min and max unchanged. Infinity also
        // ends at the lower bound, not the upper.
        if (!std::isfinite(value)) {
            value = kMinArcLength;
        }
        // 0.001 becomes 0.01 and 20000000 becomes 10000000.
        value = std::min(std::max(value, kMinArcLength), kMaxArcLength);
        if (m_hub) {
            // Told to everyone, this window too, so the field shows the value as stored.
            m_hub->SetCloudArcLength(nullptr, float(value));
        } else {
            CPVConfigMgr::GetInstance()->cloudlinearclen = float(value);
            CPVConfigMgr::GetInstance()->Save();
        }
        return true;
    }
    return false;
}

// In markup mode the pick goes to the hub's cloud colour and the base class is not called, which
// keeps the drawing's own colour out of it.
void CCloudLineCfgWnd::OnColorPicked(const OdCmColor& color) {
    if (!m_markup) {
        CToolCfgWndBase::OnColorPicked(color);
    } else if (m_hub) {
        m_hub->SetCloudLineColor(this, color);
    }
}

void CCloudLineCfgWnd::OnParamChanged(int kind) {
    switch (kind) {
        case kMNPCloudLineColor:
            // In drawing mode a new markup colour must not reach the box, which then shows the
            // drawing's colour.
            if (m_markup && m_colorBox && m_hub) {
                m_colorBox->SetColor(m_hub->GetCloudLineColor());
            }
            break;
        case kMNPCloudArcLength:
            ShowArcLength();
            break;
        case kMNPColor:
            // In markup mode the box shows the markup colour, not the drawing's.
            if (!m_markup) {
                RefreshLineRow(kind);
            }
            break;
        default:
            RefreshLineRow(kind);
            break;
    }
}
