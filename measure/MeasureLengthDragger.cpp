#include "measure/MeasureLengthDragger.h"

#include "draw/DrawToolBase.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CMeasureLengthDragger, CDimensionDraggerBase)

namespace {

constexpr int kLengthToolId = 102;
constexpr const wchar_t* kFirstLabel = L"指定第一点:";
constexpr const wchar_t* kStartPrompt = L"测量长度：点击左键指定或输入第一点，Esc退出";
constexpr const wchar_t* kSecondPrompt = L"测量长度：点击左键指定或输入第二点，右键取消，Esc退出";
constexpr const wchar_t* kPlacePrompt = L"测量长度：点击左键指定尺寸线位置，右键取消，Esc退出";

}  // namespace

CMeasureLengthDragger::~CMeasureLengthDragger() {
    Drop();
}

bool CMeasureLengthDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CMeasureLengthDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                                  std::shared_ptr<CMeasureNormalParamMge> hub) {
    TQZDraggerStartArgs args;
    args.toolId = kLengthToolId;
    args.param = std::move(param);
    args.measureParam = std::move(hub);
    StartCommon(args, nullptr, kFirstLabel, kStartPrompt);
}

CInputHelperBase* CMeasureLengthDragger::CurrentInput() const {
    if (m_endInput) {
        return m_endInput.get();
    }
    return m_firstInput.get();
}

void CMeasureLengthDragger::Drop() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
    m_placing = false;
}

void CMeasureLengthDragger::PlaceDimensionLine(const OdGePoint3d& cursor) {
    if (!m_preview) {
        return;
    }
    // The dimension line runs parallel to the measured points through the cursor's side offset.
    const OdGeVector3d along = m_second - m_first;
    OdGePoint3d line = m_second;
    if (along.length() > 1e-12) {
        const OdGeVector3d unit = along / along.length();
        const OdGeVector3d rel = cursor - m_second;
        const OdGeVector3d side = rel - unit * rel.dotProduct(unit);
        line = m_second + side;
    }
    m_preview->HideFromView();
    m_preview->GetDimension()->setFieldPoint(OdDbAlignedDimension::kDefPoint, line);
    m_preview->ShowInView();
}

void CMeasureLengthDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (m_endInput) {
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (m_placing) {
        PlaceDimensionLine(SnappedPoint());
        Redraw();
        handled = 1;
    }
}

void CMeasureLengthDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        m_first = TakeFirstPoint(lParam);
        m_endInput =
            std::make_shared<CEndPointHelper>(m_first, ScreenPos(), SnappedPoint(), L"第一点的位移:",
                                              L"指定第二点", m_drawParam, m_hub, StraightLineBandOptions());
        SetPrompt(kSecondPrompt);
        return;
    }
    if (m_endInput) {
        m_endInput->ApplyTypedPoint();
        m_second = m_endInput->GetCurrentPoint();
        m_endInput.reset();
        if (m_second.isEqualTo(m_first)) {
            // Nothing to measure between one point and itself.
            RestartFirstPoint();
            return;
        }
        OdDbAlignedDimensionPtr dimension = OdDbAlignedDimension::createObject();
        PrepareDimension(dimension.get());
        dimension->setFieldPoint(OdDbAlignedDimension::kXLine1Point, m_first);
        dimension->setFieldPoint(OdDbAlignedDimension::kXLine2Point, m_second);
        dimension->setFieldPoint(OdDbAlignedDimension::kDefPoint, m_second);
        m_preview = std::make_shared<CDimensionEntityHelper>(m_drawParam, OdDbDimensionPtr(dimension.get()));
        m_preview->Rebuild();
        m_preview->ShowInView();
        m_placing = true;
        SetPrompt(kPlacePrompt);
        return;
    }
    if (m_placing) {
        PlaceDimensionLine(SnappedPoint());
        Commit();
    }
}

void CMeasureLengthDragger::Commit() {
    m_preview->HideFromView();
    OdDbDimensionPtr dimension(m_preview->GetDimension());
    const int result = m_preview->CommitToDatabase();
    if (result == kCommitFailed) {
        // The drawing refused it: the measurement stays on screen to be placed again.
        m_preview->ShowInView();
        return;
    }
    if (result == kCommitDone) {
        m_lastCommitted = dimension->objectId();
    }
    m_preview.reset();
    m_placing = false;
    RestartFirstPoint();
    Redraw();
}

void CMeasureLengthDragger::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    Cancel(handled);
}

void CMeasureLengthDragger::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    if (key == VK_RETURN) {
        OnLButtonDown(msg, 0, data, handled);
        return;
    }
    if (key == VK_ESCAPE) {
        Drop();
        Redraw();
        handled = 1;
    }
}

void CMeasureLengthDragger::Cancel(int& handled) {
    Drop();
    RestartFirstPoint();
    Redraw();
    handled = 1;
}

void CMeasureLengthDragger::OnSettingChanged(int id) {
    if (!m_preview) {
        return;
    }
    switch (id) {
        case kMNPPrecision:
        case kMNPMeasureSize:
        case kMNPMeasureAutoSize:
        case kMNPViewUnit:
            if (m_hub) {
                m_preview->HideFromView();
                ApplyMeasureSettingsToDimension(m_preview->GetDimension(), *m_hub);
                m_preview->ShowInView();
                Redraw();
            }
            break;
        default:
            break;
    }
}
