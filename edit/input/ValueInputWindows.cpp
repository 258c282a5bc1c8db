// The input windows of one value beside a base point: a point at a length and an angle, a length, a
// rotation angle and a scale factor.
#include <algorithm>
#include <cmath>

#include "edit/input/DrawParamInputWnd.h"
#include "kit/gs/GsView.h"
#include "ui/core/DpiScale.h"

namespace {

// Lengths and direction components at or below this count as zero, so that no vector this short is
// normalised or divided by.
constexpr double kTol = 1e-10;

// Without a DPI scale the size is used as given.
int Scaled(int v) {
    const TDpiScale* s = GetDpiScale();
    return s ? s->ScaleValue(v) : v;
}

void Refresh(const std::shared_ptr<TEditWidget>& field) {
    field->edit->UpdateText();
    field->edit->SelectAllIfEditing();
}

// The largest length from b that stays inside the clamp box whichever way it points.
double InsideBox(const OdGePoint3d& b, const OdGePoint3d& lo, const OdGePoint3d& hi, double r) {
    return std::min({std::fabs(r), std::fabs(b.x - lo.x), std::fabs(hi.x - b.x), std::fabs(b.y - lo.y),
                     std::fabs(hi.y - b.y)});
}

}  // namespace

TEyeFrame EyeFrameOf(const OdGsView* view) {
    TEyeFrame f;
    // A null view leaves the frame as constructed.
    if (view) {
        f.worldToEye = view->viewingMatrix();
        f.eyeToWorld = f.worldToEye.inverse();
    }
    return f;
}

// Returns the angle to show, from 0 to 180 degrees, measured from the eye's x axis. The side of
// the axis is not in the number but in direction: a cursor 30 degrees below the axis shows 30, as
// does one 30 degrees above. A cursor on the base point has no direction, so the eye's x axis
// stands in.
double TScreenAngle::Follow(const OdGePoint3d& b, const OdGePoint3d& c) {
    direction = c.isEqualTo(b, OdGeTol(kTol)) ? eye.eyeToWorld * OdGeVector3d(1, 0, 0) : (c - b).normal();
    const OdGeVector3d v = eye.worldToEye * direction;
    const double a = std::atan2(std::fabs(v.y), v.x);
    return a * 180 / M_PI;
}

// Turns a typed angle into direction and returns the number the field shows. It changes direction,
// so the later result depends on this call and on the side the direction had before it. With
// absoluteFirst a minus sign is dropped; without it, -30 typed with the cursor above the axis
// points 30 degrees below.
double TScreenAngle::Type(double a, bool absoluteFirst) {
    OdGeVector3d v = eye.worldToEye * direction;
    if (absoluteFirst && a <= 180) {
        a = std::fabs(a);
    }
    if (a > 180) {
        // Angles over 180 are folded back by half turns, and an odd count of them swaps the side.
        // With the direction above the axis, 200 gives d = 1 and 20 left over, so the field shows
        // 160 and the direction lies 160 degrees round on the lower side, which is 200. 400 gives
        // d = 2 and shows 40 on the same side.
        const double d = std::floor(std::floor(a) / 180);
        a -= 180 * d;
        if (std::fmod(d, 2) != 0) {
            v = -v;
            a = 180 - a;
        }
    }
    const double rad = a * M_PI / 180;
    const double turn = v.y >= 0 ? rad : 2 * M_PI - rad;
    direction = eye.eyeToWorld * OdGeVector3d(std::cos(turn), std::sin(turn), 0);
    return a;
}

// Gives the full-turn angle for a shown one, taking the side from direction: 30 shown with the
// direction below the axis is 330 degrees, in radians.
double TScreenAngle::Radians(double shown) const {
    const OdGeVector3d v = eye.worldToEye * direction;
    const double rad = shown * M_PI / 180;
    return v.y >= 0 ? rad : 2 * M_PI - rad;
}

// ---- length and angle from a base point ----

void CDPICoordinateOffsetWnd::Init(const OdGePoint3d& base, ICadViewWndBase* view, const TEyeFrame& eye,
                                   const std::wstring& label) {
    m_base = base;
    m_angleRule.eye = eye;
    m_label = label;
    m_labelWidth = MeasureLabel(label);
    AttachView(view);
}

SIZE CDPICoordinateOffsetWnd::GetWindowSize() {
    return SIZE{Scaled(m_labelWidth + 233), Scaled(28)};
}

void CDPICoordinateOffsetWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(m_label, m_labelWidth);
    AddFieldPair(row.p, L"长度=", 37, m_length, L"角度=", 37, m_angle, true);
}

void CDPICoordinateOffsetWnd::RefreshFromCursor() {
    const auto& f = m_groups.at(0)->fields;  // the length and angle group comes first
    // A locked field keeps its typed value while the other one goes on following the cursor.
    if (!m_length->locked) {
        m_length->value = m_cursor.distanceTo(m_base);
        Refresh(f[0]);
    }
    // Follow must not run for a locked angle, because it would overwrite the direction that Type
    // set from the typed value.
    if (m_angle->locked) {
        return;
    }
    m_angle->value = m_angleRule.Follow(m_base, m_cursor);
    Refresh(f[1]);
}

OdGePoint3d CDPICoordinateOffsetWnd::GetInputPoint() {
    // One locked field is enough to leave the cursor, since the other holds the value of the last
    // refresh. With the base at (0, 0), the cursor at (3, 4) and the length locked at 10, the
    // direction is (0.6, 0.8) and the point (6, 8).
    if (m_length->locked || m_angle->locked) {
        return m_base + m_angleRule.direction * m_length->value;
    }
    return m_cursor;
}

double CDPICoordinateOffsetWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    // The field is recognised by the value object it shares with the window, not by its position
    // or label.
    if (field->value == m_length) {
        return InsideBox(m_base, m_clampMin, m_clampMax, typed);
    }
    if (field->value == m_angle) {
        return m_angleRule.Type(typed, false);
    }
    return typed;
}

// ---- end point: polar or X and Y ----

void CDPIEndPointWnd::Init(const OdGePoint3d& start, ICadViewWndBase* view, const TEyeFrame& eye,
                           const std::wstring& polarLabel, const std::wstring& coordinateLabel, int mode) {
    m_coordinateLabel = coordinateLabel;
    m_coordinateLabelWidth = MeasureLabel(coordinateLabel);
    m_mode = mode;
    CDPICoordinateOffsetWnd::Init(start, view, eye, polarLabel);
}

SIZE CDPIEndPointWnd::GetWindowSize() {
    // The wider label sets the width, so both rows fit and a switch of mode needs no other size.
    return SIZE{Scaled(std::max(m_labelWidth, m_coordinateLabelWidth) + 233), Scaled(57)};
}

void CDPIEndPointWnd::CreateInputFields() {
    AddTwoModeRows();
    CXFrame* polarRow = m_modes.rows[0].p;
    CXFrame* coordinateRow = m_modes.rows[1].p;
    AddLabel(polarRow, m_label, m_labelWidth, 6);
    // The polar pair is added before the X and Y pair because the rest of the class counts on
    // group 0 being polar and group 1 being coordinates.
    AddFieldPair(polarRow, L"长度=", 37, m_length, L"角度=", 37, m_angle, true);
    AddLabel(coordinateRow, m_coordinateLabel, m_coordinateLabelWidth, 6);
    AddFieldPair(coordinateRow, L"X=", 21, m_x, L"Y=", 21, m_y, false);
    AddOptionRow(L"位移(P)", L"坐标(C)", L'p', L'c');
    m_currentGroup = m_mode == 0 ? 0 : 1;
    m_modes.rows[m_mode == 0 ? 1 : 0]->SetVisible(false);
}

void CDPIEndPointWnd::SwitchToPolarMode() {
    SwitchToMode(0);
}

void CDPIEndPointWnd::SwitchToCoordinateMode() {
    SwitchToMode(1);
}

void CDPIEndPointWnd::OnEditEvent(const std::shared_ptr<TInputGroup>&, CDPIEdit*, DPIEditEvent kind,
                                  std::uint64_t value) {
    HandleModeLetter(kind, value);
}

void CDPIEndPointWnd::RefreshFromCursor() {
    // Both groups must exist before either is refreshed by index.
    if (m_groups.size() < 2) {
        return;
    }
    if (m_currentGroup == 0) {
        CDPICoordinateOffsetWnd::RefreshFromCursor();
    } else if (m_currentGroup == 1) {
        CDPICoordinateWnd::RefreshXY(m_cursor, m_groups[1]);
    }
}

OdGePoint3d CDPIEndPointWnd::GetInputPoint() {
    if (m_currentGroup == 0) {
        return CDPICoordinateOffsetWnd::GetInputPoint();
    }
    if (m_currentGroup == 1) {
        return OdGePoint3d(m_x->value, m_y->value, 0);
    }
    return m_cursor;
}

double CDPIEndPointWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    // The angle is caught before the base class sees it, because this window drops a minus sign
    // and the base class keeps it.
    if (field->value == m_angle) {
        return m_angleRule.Type(typed, true);
    }
    if (m_groups.size() >= 2 && CDPICoordinateWnd::ClampXY(field, m_groups[1], m_clampMin, m_clampMax, typed)) {
        return typed;
    }
    return CDPICoordinateOffsetWnd::ClampValue(field, typed);
}

// ---- length ----

void CDPILengthWnd::Init(const OdGePoint3d& base, ICadViewWndBase* view, const std::wstring& label) {
    m_base = base;
    m_label = label;
    m_labelWidth = MeasureLabel(label);
    AttachView(view);
}

SIZE CDPILengthWnd::GetWindowSize() {
    return SIZE{Scaled(m_labelWidth + 90), Scaled(28)};
}

void CDPILengthWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(m_label, m_labelWidth);
    AddSizedField(row.p, nullptr, m_length, 80, 20, 0);
}

void CDPILengthWnd::RefreshFromCursor() {
    if (!m_length->locked) {
        m_length->value = m_cursor.distanceTo(m_base);
        Refresh(m_groups.at(0)->fields[0]);
    }
}

OdGePoint3d CDPILengthWnd::GetInputPoint() {
    if (!m_length->locked) {
        return m_cursor;
    }
    // With the cursor on the base point there is no direction to lay the typed length along, so
    // the base point itself is the answer.
    if (m_cursor.isEqualTo(m_base, OdGeTol(kTol))) {
        return m_base;
    }
    return m_base + (m_cursor - m_base).normal() * m_length->value;
}

double CDPILengthWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    return field->value == m_length ? InsideBox(m_base, m_clampMin, m_clampMax, typed) : typed;
}

// ---- rotation angle ----

void CDPIAngleWnd::Init(const OdGePoint3d& base, ICadViewWndBase* view, const TEyeFrame& eye,
                        const std::wstring& label) {
    m_base = base;
    m_angleRule.eye = eye;
    m_label = label;
    m_labelWidth = MeasureLabel(label);
    AttachView(view);
}

SIZE CDPIAngleWnd::GetWindowSize() {
    return SIZE{Scaled(158), Scaled(28)};
}

void CDPIAngleWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(m_label, m_labelWidth);
    std::shared_ptr<TEditWidget> angle = AddSizedField(row.p, nullptr, m_angle, 65, 20, 0);
    angle->edit->m_precision = 1;
    angle->edit->m_suffix = L"°";
}

void CDPIAngleWnd::RefreshFromCursor() {
    // As in the length and angle window, following the cursor here would lose the typed direction.
    if (m_angle->locked) {
        return;
    }
    m_angle->value = m_angleRule.Follow(m_base, m_cursor);
    Refresh(m_groups.at(0)->fields[0]);
}

OdGePoint3d CDPIAngleWnd::GetInputPoint() {
    if (!m_angle->locked) {
        return m_cursor;
    }
    // The typed angle gives the direction and the cursor the distance: 5 away from the base with
    // 90 typed gives a point 5 from the base, at right angles to the eye's x axis.
    return m_base + m_angleRule.direction * m_cursor.distanceTo(m_base);
}

double CDPIAngleWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    return field->value == m_angle ? m_angleRule.Type(typed, true) : typed;
}

// ---- scale factor ----

void CDPIScaleRatioWnd::Init(const OdGePoint3d& base, double width, double height, ICadViewWndBase* view,
                             const TEyeFrame& eye) {
    m_eye = eye;
    m_result = base;
    m_baseEye = eye.worldToEye * base;
    // The reference frame is the given size with a margin of a hundredth on each side, so a width
    // of 100 gives a half width of 51.
    m_halfWidth = width / 2 + width / 100;
    m_halfHeight = height / 2 + height / 100;
    AttachView(view);
}

SIZE CDPIScaleRatioWnd::GetWindowSize() {
    return SIZE{Scaled(173), Scaled(28)};
}

void CDPIScaleRatioWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(L"指定比例因子:", 83);
    AddSizedField(row.p, nullptr, m_factor, 80, 20, 0);
}

// The factor is the cursor's distance from the base point over the distance at which the same ray
// leaves the frame, both taken in the eye plane. With half sizes 51 and 25.5, a cursor 102 to the
// right gives 102 / 51 = 2.
void CDPIScaleRatioWnd::RefreshFromCursor() {
    const std::shared_ptr<TEditWidget>& field = m_groups.at(0)->fields[0];
    const OdGePoint3d c = m_eye.worldToEye * m_cursor;
    OdGeVector3d v = c - m_baseEye;
    // Depth is left out, so the factor depends on what is seen on the screen.
    v.z = 0;
    const double L = v.length();
    // On the base point there is no ray: an unlocked factor becomes 0, a locked one stays, and the
    // result is the base point.
    if (!(L > kTol)) {
        if (!m_factor->locked) {
            m_factor->value = 0;
            Refresh(field);
        }
        m_result = m_eye.eyeToWorld * m_baseEye;
        return;
    }
    v = v / L;
    // Where the ray from the base point leaves the frame; a frame without width or height along the
    // ray is no reference at all, and the cursor's own distance stands for it (factor 1).
    double l = 1e300;
    if (std::fabs(v.x) > kTol) {
        l = std::min(l, m_halfWidth / std::fabs(v.x));
    }
    if (std::fabs(v.y) > kTol) {
        l = std::min(l, m_halfHeight / std::fabs(v.y));
    }
    if (!(l > kTol) || l >= 1e300) {
        l = L;
    }
    if (!m_factor->locked) {
        m_factor->value = L / l;
        Refresh(field);
        m_result = m_cursor;
        return;
    }
    // A locked factor puts the result on the cursor's ray at that many frame distances: 3 with l =
    // 51 lies 153 from the base point.
    const double m = m_factor->value;
    const OdGePoint3d e = std::fabs(m) > kTol ? m_baseEye + v * (m * l) : m_baseEye;
    m_result = m_eye.eyeToWorld * e;
}

OdGePoint3d CDPIScaleRatioWnd::GetInputPoint() {
    // The result follows a factor committed since the last cursor move.
    RefreshFromCursor();
    return m_result;
}

double CDPIScaleRatioWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    // The sign is dropped, but a typed 0 passes through.
    return field->value == m_factor ? std::fabs(typed) : typed;
}
