// The concrete input windows: typed X and Y, the size of a rectangle, and the length of a break.
#include <algorithm>
#include <cmath>

#include "edit/input/DrawParamInputWnd.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"

namespace {

constexpr double kTol = 1e-10;

int Scaled(int v) {
    const TDpiScale* s = GetDpiScale();
    return s ? s->ScaleValue(v) : v;
}

void Refresh(const std::shared_ptr<TEditWidget>& field) {
    field->edit->UpdateText();
    field->edit->SelectAllIfEditing();
}

double Clamp(double v, double lo, double hi) {
    return v > hi ? hi : (v < lo ? lo : v);
}

const double kTwoPi = 2 * M_PI;

// Brings an angle into one turn from 0. std::fmod keeps the sign of its input, so a negative
// remainder gets a full turn added: -90 degrees becomes 270.
double Reduce(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

}  // namespace

// ---- X and Y ----

void CDPICoordinateWnd::Init(ICadViewWndBase* view, const std::wstring& label) {
    m_label = label;
    m_labelWidth = MeasureLabel(label);
    AttachView(view);
}

SIZE CDPICoordinateWnd::GetWindowSize() {
    return SIZE{Scaled(m_labelWidth + 216), Scaled(28)};
}

void CDPICoordinateWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(m_label, m_labelWidth);
    AddFieldPair(row.p, L"X=", 21, m_x, L"Y=", 21, m_y, false);
}

// Relies on the group's order, X first and Y second. A locked field holds what the user typed, so
// the cursor may not overwrite it; the other one goes on following.
void CDPICoordinateWnd::RefreshXY(const OdGePoint3d& cursor, const std::shared_ptr<TInputGroup>& group) {
    const auto& f = group->fields;
    for (std::size_t i = 0; i < 2 && i < f.size(); ++i) {
        if (!f[i]->value->locked) {
            f[i]->value->value = i == 0 ? cursor.x : cursor.y;
            Refresh(f[i]);
        }
    }
}

bool CDPICoordinateWnd::ClampXY(const std::shared_ptr<TEditWidget>& field, const std::shared_ptr<TInputGroup>& group,
                                const OdGePoint3d& lo, const OdGePoint3d& hi, double& value) {
    const auto& f = group->fields;
    if (f.size() >= 1 && field == f[0]) {
        value = Clamp(value, lo.x, hi.x);
        return true;
    }
    if (f.size() >= 2 && field == f[1]) {
        value = Clamp(value, lo.y, hi.y);
        return true;
    }
    return false;
}

void CDPICoordinateWnd::RefreshFromCursor() {
    if (!m_groups.empty()) {
        RefreshXY(m_cursor, m_groups[0]);
    }
}

OdGePoint3d CDPICoordinateWnd::GetInputPoint() {
    return OdGePoint3d(m_x->value, m_y->value, 0);
}

double CDPICoordinateWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    if (!m_groups.empty()) {
        ClampXY(field, m_groups[0], m_clampMin, m_clampMax, typed);
    }
    return typed;
}

// ---- rectangle size ----

void CDPICRectSizeWnd::Init(const OdGePoint3d& firstCorner, ICadViewWndBase* view, const TEyeFrame& eye) {
    m_eye = eye;
    m_firstCorner = firstCorner;
    // The corner is also kept in the eye frame, because length and width are measured along the
    // screen's axes and not the drawing's.
    m_firstCornerEye = m_eye.worldToEye * firstCorner;
    AttachView(view);
}

SIZE CDPICRectSizeWnd::GetWindowSize() {
    return SIZE{Scaled(307), Scaled(57)};
}

void CDPICRectSizeWnd::CreateInputFields() {
    AddTwoModeRows();
    CXFrame* sizeRow = m_modes.rows[m_sizeGroup].p;
    CXFrame* cornerRow = m_modes.rows[m_cornerGroup].p;
    AddLabel(sizeRow, L"矩形的尺寸:", 71, 6);
    AddFieldPair(sizeRow, L"长=", 25, m_length, L"宽=", 25, m_width, false);
    AddLabel(cornerRow, L"指定另一角点:", 83, 6);
    AddFieldPair(cornerRow, L"X=", 21, m_cornerX, L"Y=", 21, m_cornerY, false);
    // The window opens in size mode. The hidden row and m_currentGroup must agree, as refreshing
    // and GetInputPoint both choose by m_currentGroup.
    cornerRow->SetVisible(false);
    AddOptionRow(L"尺寸(D)", L"坐标(C)", L'd', L'c');
    m_currentGroup = m_sizeGroup;
}

void CDPICRectSizeWnd::SwitchToSizeMode() {
    SwitchToMode(m_sizeGroup);
}

void CDPICRectSizeWnd::SwitchToCornerMode() {
    SwitchToMode(m_cornerGroup);
}

void CDPICRectSizeWnd::OnEditEvent(const std::shared_ptr<TInputGroup>&, CDPIEdit*, DPIEditEvent kind,
                                   std::uint64_t value) {
    HandleModeLetter(kind, value);
}

void CDPICRectSizeWnd::RefreshFromCursor() {
    if (m_groups.size() < 2) {
        return;
    }
    if (m_currentGroup == m_sizeGroup) {
        const OdGePoint3d c = m_eye.worldToEye * m_cursor;
        const auto& f = m_groups[m_sizeGroup]->fields;
        if (!m_length->locked) {
            // The size carries no direction: with the corner at eye (10, 10) and the cursor at (4,
            // 13), length is 6 and width 3. GetInputPoint gets the side back from the cursor.
            m_length->value = std::fabs(c.x - m_firstCornerEye.x);
            Refresh(f[0]);
        }
        if (!m_width->locked) {
            m_width->value = std::fabs(c.y - m_firstCornerEye.y);
            Refresh(f[1]);
        }
    } else if (m_currentGroup == m_cornerGroup) {
        CDPICoordinateWnd::RefreshXY(m_cursor, m_groups[m_cornerGroup]);
    }
}

OdGePoint3d CDPICRectSizeWnd::GetInputPoint() {
    if (m_currentGroup == m_cornerGroup && m_groups.size() >= 2) {
        return OdGePoint3d(m_cornerX->value, m_cornerY->value, 0);
    }
    // With no size typed the cursor is the answer as it stands; the path below would set its eye
    // depth to 0.
    if (m_currentGroup != m_sizeGroup || (!m_length->locked && !m_width->locked)) {
        return m_cursor;
    }
    const OdGePoint3d c = m_eye.worldToEye * m_cursor;
    const OdGePoint3d& k = m_firstCornerEye;
    // A typed size is laid off toward the cursor's side of the corner, an untyped one follows the
    // cursor. Corner (10, 10), cursor (4, 13), typed length 20: x is 10 - 20 = -10 and y stays 13.
    // A cursor level with the corner counts as the positive side.
    const double x = m_length->locked ? (c.x >= k.x ? k.x + m_length->value : k.x - m_length->value) : c.x;
    const double y = m_width->locked ? (k.y <= c.y ? k.y + m_width->value : k.y - m_width->value) : c.y;
    return m_eye.eyeToWorld * OdGePoint3d(x, y, 0);
}

double CDPICRectSizeWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    const OdGePoint3d m = m_eye.worldToEye * m_clampMin;
    const OdGePoint3d M = m_eye.worldToEye * m_clampMax;
    const OdGePoint3d& k = m_firstCornerEye;
    // A size must fit on both sides of the corner, since the cursor may still change sides. With
    // the corner at x 10 and limits 0 and 100, a typed 50 becomes 10, the distance to the nearer
    // limit. A minus sign is dropped first.
    double r = std::fabs(typed);
    if (field->value == m_length) {
        if (m.x > k.x - r) {
            r = std::fabs(k.x - m.x);
        }
        if (M.x < k.x + r) {
            r = std::fabs(M.x - k.x);
        }
        return r;
    }
    if (field->value == m_width) {
        if (m.y > k.y - r) {
            r = std::fabs(k.y - m.y);
        }
        if (M.y < k.y + r) {
            r = std::fabs(M.y - k.y);
        }
        return r;
    }
    if (m_groups.size() > m_cornerGroup) {
        CDPICoordinateWnd::ClampXY(field, m_groups[m_cornerGroup], m_clampMin, m_clampMax, typed);
    }
    return typed;
}

// ---- break length along a chain ----

double TChainCurve::Length() const {
    switch (kind) {
        case kLine:
            return start.distanceTo(end);
        case kArc: {
            // The sweep runs counterclockwise from startAngle. A negative difference means the arc
            // crosses angle 0: from 350 to 10 degrees gives -340, plus a turn is 20.
            double sweep = Reduce(endAngle) - Reduce(startAngle);
            if (sweep < 0) {
                sweep += kTwoPi;
            }
            return radius * sweep;
        }
        default:
            return 0;
    }
}

// For an arc, start and end are not read: the point comes from the angles. The angles keep their
// counterclockwise order even when reversed is set, so the ends are swapped here and in EndPoint.
OdGePoint3d TChainCurve::StartPoint() const {
    if (kind != kArc) {
        return start;
    }
    const double a = reversed ? endAngle : startAngle;
    return centre + OdGeVector3d(std::cos(a), std::sin(a), 0) * radius;
}

OdGePoint3d TChainCurve::EndPoint() const {
    if (kind != kArc) {
        return end;
    }
    const double a = reversed ? startAngle : endAngle;
    return centre + OdGeVector3d(std::cos(a), std::sin(a), 0) * radius;
}

namespace {

// When the start angle is above the end angle the arc crosses 0 and either test is enough: on an
// arc from 350 to 10 degrees, 355 passes the first and 5 the second, while 180 fails both.
bool AngleOnArc(const TChainCurve& c, double a) {
    const double s = Reduce(c.startAngle), e = Reduce(c.endAngle);
    a = Reduce(a);
    return s <= e ? (a >= s - kTol && a <= e + kTol) : (a >= s - kTol || a <= e + kTol);
}

// The angle moved onto the arc: an angle off it goes to the nearer end, measured around the circle.
double OntoArc(const TChainCurve& c, double a) {
    if (AngleOnArc(c, a)) {
        return Reduce(a);
    }
    const double s = Reduce(c.startAngle), e = Reduce(c.endAngle);
    auto around = [](double x, double y) {
        const double d = std::fabs(Reduce(x) - Reduce(y));
        return std::min(d, kTwoPi - d);
    };
    return around(a, s) <= around(a, e) ? s : e;
}

// Distance along one curve from a to t, positive toward the curve's end point and negative toward
// its start. t need not lie on the curve: it is projected first, and the result stops at the
// curve's ends.
double SignedCurveDistance(const TChainCurve& c, const OdGePoint3d& a, const OdGePoint3d& t) {
    if (a.isEqualTo(t)) {
        return 0;
    }
    if (c.kind == TChainCurve::kLine) {
        const OdGeVector3d d = (c.end - c.start).normal();
        const double along = (t - a).dotProduct(d);
        if (std::fabs(along) <= kTol) {
            return 0;
        }
        // On a line from 0 to 10 with a at 4, a target projecting to 15 gives min(6, 11) = 6, and
        // one at -3 gives -4.
        return along > 0 ? std::min(c.end.distanceTo(a), along) : -std::min(c.start.distanceTo(a), -along);
    }
    if (c.kind == TChainCurve::kArc) {
        if (t.isEqualTo(c.centre)) {
            return 0;
        }
        const double aa = OntoArc(c, std::atan2(a.y - c.centre.y, a.x - c.centre.x));
        const double at = OntoArc(c, std::atan2(t.y - c.centre.y, t.x - c.centre.x));
        const double s = Reduce(c.startAngle);
        // Measuring both angles from the arc's start removes the jump at 0: on an arc from 350 to
        // 30 degrees, 355 and 5 become 5 and 15, a step of 10.
        const double fromStartA = Reduce(aa - s), fromStartT = Reduce(at - s);
        if (std::fabs(fromStartA - fromStartT) <= kTol) {
            return 0;
        }
        // A reversed arc runs from its end angle back: forward along it is clockwise.
        return c.radius * (fromStartT - fromStartA) * (c.reversed ? -1 : 1);
    }
    return 0;
}

// The strict comparison gives a tie, such as a point on a shared joint, to the earlier curve. An
// empty chain answers 0, which is not a valid index.
std::size_t NearestCurve(const std::vector<TChainCurve>& chain, const OdGePoint3d& p) {
    std::size_t best = 0;
    double bestDistance = chain.empty() ? 0 : chain[0].DistanceTo(p);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const double d = chain[i].DistanceTo(p);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

double TChainCurve::DistanceTo(const OdGePoint3d& p) const {
    if (kind == kLine) {
        const OdGeVector3d v = end - start;
        const double len2 = v.dotProduct(v);
        // Clamping keeps the foot of the perpendicular on the segment; a segment of zero length
        // uses its start point instead of dividing by 0.
        const double t = len2 > 0 ? std::clamp((p - start).dotProduct(v) / len2, 0.0, 1.0) : 0;
        return p.distanceTo(start + v * t);
    }
    if (kind == kArc) {
        const double a = std::atan2(p.y - centre.y, p.x - centre.x);
        if (AngleOnArc(*this, a)) {
            return std::fabs(p.distanceTo(centre) - radius);
        }
        return std::min(p.distanceTo(StartPoint()), p.distanceTo(EndPoint()));
    }
    // Large enough that NearestCurve passes over any other kind for a line or an arc.
    return 1e300;
}

// Sums the way along the chain from p on curve k to c's place on its nearest curve, positive
// toward the chain's end. With three lines of 10, p 4 along the first and c 3 along the third, it
// is 6 + 10 + 3 = 19; the same way back is -19.
double SignedChainLength(const std::vector<TChainCurve>& chain, std::size_t k, const OdGePoint3d& p,
                         const OdGePoint3d& c) {
    if (chain.empty() || c.isEqualTo(p)) {
        return 0;
    }
    if (chain.size() == 1) {
        return SignedCurveDistance(chain[0], p, c);
    }
    const std::size_t j = NearestCurve(chain, c);
    if (j == k) {
        return SignedCurveDistance(chain[k], p, c);
    }
    double s = 0;
    if (j > k) {
        s += SignedCurveDistance(chain[k], p, chain[k].EndPoint());
        for (std::size_t i = k + 1; i < j; ++i) {
            s += chain[i].Length();
        }
        s += SignedCurveDistance(chain[j], chain[j].StartPoint(), c);
    } else {
        s += SignedCurveDistance(chain[k], p, chain[k].StartPoint());
        // The two partial distances already come out negative on the way back, so the whole curves
        // between are subtracted to match.
        for (std::size_t i = j + 1; i < k; ++i) {
            s -= chain[i].Length();
        }
        s += SignedCurveDistance(chain[j], chain[j].EndPoint(), c);
    }
    return s;
}

void CDPIEntCutOffWnd::Init(const OdGePoint3d& pick, std::shared_ptr<std::vector<TChainCurve>> curves,
                            ICadViewWndBase* view, const std::wstring& label) {
    m_pick = pick;
    m_curves = curves ? std::move(curves) : std::make_shared<std::vector<TChainCurve>>();
    m_label = label;
    m_currentGroup = 0;
    m_totalLength = 0;
    for (const TChainCurve& c : *m_curves) {
        m_totalLength += c.Length();
    }
    m_pickCurve = m_curves->size() >= 2 ? NearestCurve(*m_curves, pick) : 0;
    m_labelWidth = MeasureLabel(label);
    AttachView(view);
}

SIZE CDPIEntCutOffWnd::GetWindowSize() {
    return SIZE{Scaled(m_labelWidth + 90), Scaled(28)};
}

void CDPIEntCutOffWnd::CreateInputFields() {
    XPtr<CXDockPanel> row = AddLabelledRow(m_label, m_labelWidth);
    AddSizedField(row.p, nullptr, m_length, 80, 20, 0);
}

void CDPIEntCutOffWnd::RefreshFromCursor() {
    // Once a length is typed the cursor no longer changes the side: m_signedLength keeps the sign
    // of the last free move.
    if (m_length->locked) {
        return;
    }
    m_signedLength = SignedChainLength(*m_curves, m_pickCurve, m_pick, m_cursor);
    m_length->value = std::fabs(m_signedLength);
    if (!m_groups.empty()) {
        Refresh(m_groups[0]->fields[0]);
    }
}

// Besides limiting the length to the whole chain, this updates m_signedLength and keeps its side.
// With -12 from the cursor, a chain of 25 and a typed 30, the field gets 25 and m_signedLength
// -25.
double CDPIEntCutOffWnd::ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
    if (field->value != m_length) {
        return typed;
    }
    const double r = std::min(std::fabs(typed), m_totalLength);
    m_signedLength = m_signedLength < 0 ? -r : r;
    return r;
}

void RegisterInputWindowClasses() {
    // The cast through CXFrame fixes which base of CDPIEdit leads to CXElement.
    RegisterElementClass("CDPIEdit", []() -> CXElement* { return static_cast<CXFrame*>(new CDPIEdit()); });
    RegisterElementClass("CDrawParamInputWndBase",
                         []() -> CXElement* { return new CDrawParamInputWndBase(); });
    RegisterElementClass("CDPICoordinateWnd", []() -> CXElement* { return new CDPICoordinateWnd(); });
    RegisterElementClass("CDPICRectSizeWnd", []() -> CXElement* { return new CDPICRectSizeWnd(); });
    RegisterElementClass("CDPIEntCutOffWnd", []() -> CXElement* { return new CDPIEntCutOffWnd(); });
    RegisterElementClass("CDPICoordinateOffsetWnd", []() -> CXElement* { return new CDPICoordinateOffsetWnd(); });
    RegisterElementClass("CDPIEndPointWnd", []() -> CXElement* { return new CDPIEndPointWnd(); });
    RegisterElementClass("CDPILengthWnd", []() -> CXElement* { return new CDPILengthWnd(); });
    RegisterElementClass("CDPIAngleWnd", []() -> CXElement* { return new CDPIAngleWnd(); });
    RegisterElementClass("CDPIScaleRatioWnd", []() -> CXElement* { return new CDPIScaleRatioWnd(); });
}
