/*
 * Draws leader annotations from clicks, and one state machine in CCstmLeaderDraggerBase serves all
 * three tools. The first click stores an arrow point and takes the settings, the second fixes the
 * landing, and Commit turns the result into a measure block. Preview and commit both build their
 * geometry with LeaderParts from m_arrows, m_elbow and the tool's CurrentLook, so what is shown is
 * what is stored. Each tool keeps a private m_current copied from a shared settings record, and
 * OnCfgChanged carries window edits into both.
 */
#include "measure/LeaderDraggers.h"

#include <cmath>

#include "kit/db/DbMText.h"
#include "kit/db/DbSolid.h"
#include "measure/CustomEntityType.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ToolCfgWindows.h"

// Commit passes the runtime class name to CommitMeasureBlock, so renaming one of these classes
// changes the name handed over for new annotations.
ODRX_CONS_DEFINE_MEMBERS(CDrawCstmLeaderDimDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDrawCstmMLeaderDimDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDrawCstmLTLeaderDimDragger, CDimensionDraggerBase)

namespace {

// Distance in drawing units at or below which a leader counts as having no length. It also keeps
// AddHead from dividing by zero.
constexpr double kSamePoint = 1e-10;

// A rough width of a text line: full-width characters one height, the others six tenths.
double TextWidth(const std::wstring& text, double height) {
    // With height 2.5, two Latin letters give 2 * 0.6 * 2.5 = 3.0, and one character from 0x2E80
    // up adds 2.5, so the three together measure 5.5.
    double w = 0.0;
    for (wchar_t c : text) {
        w += c >= 0x2E80 ? height : 0.6 * height;
    }
    return w;
}

// Makes one multi-line text string: the break code goes between lines, not after the last. The
// lines "a{b" and "c" become a\{b\Pc. The break is added outside the character loop, since
// escaping its backslash would show it as text.
std::wstring JoinLines(const std::vector<std::wstring>& lines) {
    std::wstring out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) {
            out += L"\\P";
        }
        // Backslashes and braces are codes to a multi-line text; the user's text shows as typed.
        for (wchar_t c : lines[i]) {
            if (c == L'\\' || c == L'{' || c == L'}') {
                out += L'\\';
            }
            out += c;
        }
    }
    return out;
}

// The look of the two leaders with texts above and below the landing.
template <class TData>
TLeaderLook TwoTextLook(const TData& data) {
    // An empty text adds no line at all. LeaderParts tests whether the list is empty, so a list
    // holding one empty string would still produce a text entity.
    TLeaderLook look;
    if (!data.m_upperText.empty()) {
        look.upperLines = {data.m_upperText};
    }
    if (!data.m_lowerText.empty()) {
        look.lowerLines = {data.m_lowerText};
    }
    look.textAlign = data.m_textAlignType;
    look.headShape = data.m_headShapeType;
    return look;
}

// A changed field of a settings window's record: copied into the tool's settings through the setter
// (the window's record may be another object than the settings), and into the annotation drawn.
template <class TData, class TSetter, class TField>
void FollowChange(TData& settings, bool foreign, TSetter setter, TField field, const TData& record,
                  TData& current) {
    // When the window edits the shared record itself, the value is already there and the setter is
    // skipped. The annotation's own copy is updated in both cases, because it is a separate
    // object.
    if (foreign) {
        (settings.*setter)(record.*field);
    }
    current.*field = record.*field;
}

// Appends the head for one arrow point to parts, oriented along the leader from tip towards the
// landing. Coincident points have no direction, so they get no head.
void AddHead(OdDbDatabase* db, const OdGePoint3d& tip, const OdGePoint3d& towards, int shape, double size,
             std::vector<OdDbEntityPtr>& parts) {
    OdGeVector3d dir = towards - tip;
    if (dir.length() < kSamePoint) {
        return;
    }
    dir = dir / dir.length();
    // The direction turned a quarter turn counterclockwise in the XY plane, used to give the head
    // its width.
    const OdGeVector3d side(-dir.y, dir.x, 0);
    switch (shape) {
        case 0: {
            OdDbSolidPtr solid = OdDbSolid::createObject();
            if (db) {
                solid->setDatabaseDefaults(db);
            }
            solid->setColor(MakeMeasureLineColor());
            // The arrow is three times as long as it is wide: size 3 puts the base 3 units behind
            // the tip, with corners 0.5 to either side.
            const OdGePoint3d back = tip + dir * size;
            solid->setPointAt(0, tip);
            solid->setPointAt(1, back + side * (size / 6));
            solid->setPointAt(2, back - side * (size / 6));
            // A solid has four corners; repeating the third one makes it a triangle.
            solid->setPointAt(3, back - side * (size / 6));
            parts.push_back(OdDbEntityPtr(solid.get()));
            break;
        }
        case 1: {
            TMeasurePath dot;
            // Two points joined by two arcs of bulge 1, each a half circle, close to a full circle
            // centred on the arrow point. Its diameter is half the head size: size 4 gives radius
            // 1. If no fill can be made, the leader simply has no dot.
            const double r = size / 4;
            dot.points = {tip + OdGeVector3d(r, 0, 0), tip - OdGeVector3d(r, 0, 0)};
            dot.bulges = {1.0, 1.0};
            dot.closed = true;
            if (OdDbEntityPtr fill = MakeRegionFill(db, dot)) {
                fill->setTransparency(OdCmTransparency(OdCmTransparency::kByLayer));
                parts.push_back(fill);
            }
            break;
        }
        case 2: {
            const double h = size / 3;
            // Both strokes cross at the arrow point, at 45 degrees to the leader. For size 3, h is
            // 1 and each stroke is 2 * 1.41 = 2.83 long.
            const OdGeVector3d d1 = (dir + side) * h, d2 = (dir - side) * h;
            parts.push_back(MakeLine(db, tip - d1, tip + d1));
            parts.push_back(MakeLine(db, tip - d2, tip + d2));
            break;
        }
        // Shape 3, and any value outside the known ones, leaves the leader without a head.
        default:
            break;
    }
}

}  // namespace

// Builds new entities on each call and keeps no state. Without an arrow point there is nothing to
// anchor to and the result is empty; otherwise the landing is always included, even when there are
// no texts.
std::vector<OdDbEntityPtr> LeaderParts(OdDbDatabase* db, const std::vector<OdGePoint3d>& arrows,
                                       const OdGePoint3d& elbow, const TLeaderLook& look, double textHeight,
                                       double headSize) {
    std::vector<OdDbEntityPtr> parts;
    if (arrows.empty()) {
        return parts;
    }
    for (const OdGePoint3d& a : arrows) {
        // An arrow lying on the elbow has no line or head. This happens right after the first
        // click, when the elbow still equals the arrow point.
        if (a.distanceTo(elbow) > kSamePoint) {
            parts.push_back(MakeLine(db, a, elbow));
            AddHead(db, a, elbow, look.headShape, headSize, parts);
        }
    }
    double width = 0.0;
    for (const auto* lines : {&look.upperLines, &look.lowerLines}) {
        for (const std::wstring& l : *lines) {
            width = std::max(width, TextWidth(l, textHeight));
        }
    }
    // The widest line of both texts sets the landing, plus half a text height at each end, and
    // never less than two heights. At height 2.5 a widest line of 6 gives 8.5, and no text gives
    // 5.
    width = std::max(width + textHeight, 2 * textHeight);
    // The landing runs away from the (first) arrow.
    const double side = elbow.x >= arrows.front().x ? 1.0 : -1.0;
    const OdGePoint3d end = elbow + OdGeVector3d(side * width, 0, 0);
    parts.push_back(MakeLine(db, elbow, end));
    // The texts are placed from the landing's left end whichever way it runs. With the elbow at x
    // = 10, width 8 and the arrow to the right, the landing ends at x = 2 and left is that end.
    const OdGePoint3d left = side > 0 ? elbow : end;
    // The value indexes xs and is added to the attachment number below, so anything outside 0 to 2
    // falls back to left.
    const int align = look.textAlign >= 0 && look.textAlign <= 2 ? look.textAlign : 0;
    const double inset = textHeight / 2;
    // For left.x 0, width 10 and text height 2 the anchors are 1, 5 and 9.
    const double xs[3] = {left.x + inset, left.x + width / 2, left.x + width - inset};
    const double gap = 0.4 * textHeight;
    auto addText = [&](const std::vector<std::wstring>& lines, bool above) {
        if (lines.empty()) {
            return;
        }
        OdDbEntityPtr text = MakeResultText(db, OdGePoint3d(), JoinLines(lines), textHeight);
        OdDbMText* mtext = OdDbMText::cast(text.get()).get();
        // Bottom row of attachments above the landing, top row below it.
        mtext->setAttachment(OdDbMText::AttachmentPoint((above ? 7 : 1) + align));
        // The location is where the attachment point sits, so it must match the attachment just
        // set. Right alignment (2) gives 9, bottom right, above the landing and 3, top right,
        // below it; several lines thus grow away from the landing in both cases.
        mtext->setLocation(OdGePoint3d(xs[align], elbow.y + (above ? gap : -gap), elbow.z));
        parts.push_back(text);
    };
    addText(look.upperLines, true);
    addText(look.lowerLines, false);
    return parts;
}

// All callers share this one record, so values changed while one tool runs are what the next tool
// of the same kind starts with.
std::shared_ptr<CDELeaderDimDataForCfg> LeaderDimSettings() {
    static const std::shared_ptr<CDELeaderDimDataForCfg> settings =
        std::make_shared<CDELeaderDimDataForCfg>();
    return settings;
}

std::shared_ptr<CDEMLeaderDimDataForCfg> MLeaderDimSettings() {
    static const std::shared_ptr<CDEMLeaderDimDataForCfg> settings =
        std::make_shared<CDEMLeaderDimDataForCfg>();
    return settings;
}

std::shared_ptr<CDELTLeaderDimDataForCfg> LTLeaderDimSettings() {
    static const std::shared_ptr<CDELTLeaderDimDataForCfg> settings =
        std::make_shared<CDELTLeaderDimDataForCfg>();
    return settings;
}

// --- base ---

CCstmLeaderDraggerBase::~CCstmLeaderDraggerBase() {
    // The preview's callback holds this object's pointer, so the preview is taken down before the
    // object goes.
    Drop();
}

// Copies the arguments so the tool id is always the derived tool's own, whatever the caller
// passed. The tool starts even when no view or settings window is available.
bool CCstmLeaderDraggerBase::StartFromEditor(const TQZDraggerStartArgs& args) {
    TQZDraggerStartArgs own = args;
    own.toolId = ToolId();
    StartCommon(own, nullptr, L"指定箭头位置:", std::wstring(Title()) + L"：点击左键指定箭头位置，Esc退出");
    if (ICadViewWndBase* wnd = ViewWnd()) {
        m_settingsWnd = OpenSettingsWindow(wnd);
    }
    return true;
}

// Clears the annotation in progress and may be called when there is none. It does not ask for a
// new first point; callers that go on working follow it with RestartFirstPoint.
void CCstmLeaderDraggerBase::Drop() {
    if (m_preview) {
        m_preview->Hide();
        m_preview.reset();
    }
    m_arrows.clear();
    m_elbowFixed = false;
}

void CCstmLeaderDraggerBase::ShowPreview() {
    if (!m_preview) {
        // The figure is made once per annotation. Its callback reads the members each time it
        // runs, so later changes need only an Update. Commit repeats the same fallback, text
        // height when no positive arrow size is set, and the two must stay alike for the result to
        // match the preview.
        m_preview = std::make_shared<CMeasureFigure>(m_drawParam, [this] {
            const double h = ResultTextHeight(m_hub.get());
            const double head = m_hub && m_hub->GetMeasureArrowSize() > 0 ? m_hub->GetMeasureArrowSize() : h;
            return LeaderParts(m_drawParam ? m_drawParam->database.get() : nullptr, m_arrows, m_elbow,
                               CurrentLook(), h, head);
        });
    }
    m_preview->Update();
}

// Settings can change while no annotation is in progress; then there is nothing to redraw, and the
// new values show with the next one.
void CCstmLeaderDraggerBase::RefreshPreview() {
    if (m_preview && !m_arrows.empty()) {
        ShowPreview();
        Redraw();
    }
}

// Before the first click the move belongs to the first-point input. After it, the move drags the
// landing, or, once the landing is fixed, the last arrow.
void CCstmLeaderDraggerBase::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (m_arrows.empty()) {
        return;
    }
    if (m_elbowFixed) {
        // A further arrow of the multi-leader follows the cursor.
        m_arrows.back() = SnappedPoint();
    } else {
        m_elbow = ElbowFor(SnappedPoint());
    }
    ShowPreview();
    Redraw();
    handled = 1;
}

void CCstmLeaderDraggerBase::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        // Taken before the arrow point is stored, so a new annotation starts from the record's
        // present values rather than those of the previous one.
        TakeSettings();
        m_arrows = {TakeFirstPoint(lParam)};
        m_elbow = m_arrows.front();
        SetPrompt(std::wstring(Title()) + L"：点击左键指定文字位置，右键取消，Esc退出");
        return;
    }
    if (m_arrows.empty()) {
        return;
    }
    if (!m_elbowFixed) {
        const OdGePoint3d elbow = ElbowFor(SnappedPoint());
        // Besides a click on the arrow point, a fixed angle can cause this: at 90 degrees, a
        // cursor level with the arrow projects back onto it. The click is then ignored and the
        // landing keeps following the cursor.
        if (elbow.distanceTo(m_arrows.front()) <= kSamePoint) {
            return;  // a leader needs some length
        }
        m_elbow = elbow;
        if (!TakesSeveralArrows()) {
            Commit();
            return;
        }
        // From here until Commit the last entry of m_arrows is the one following the cursor, and
        // OnMouseMove overwrites it. That is why one is added at once.
        m_elbowFixed = true;
        m_arrows.push_back(SnappedPoint());
        SetPrompt(std::wstring(Title()) + L"：点击左键添加箭头，回车或右键完成，Esc退出");
        ShowPreview();
        Redraw();
        return;
    }
    // The multi-leader keeps the arrow at the click and starts the next one.
    m_arrows.back() = SnappedPoint();
    // Clicks at A, the landing and B leave A, B and a moving arrow in the list; finishing then
    // stores A and B.
    m_arrows.push_back(SnappedPoint());
    ShowPreview();
    Redraw();
}

// Stores the annotation and goes back to waiting for a first point, so several can be drawn in a
// row. It works on a copy of the arrows, which leaves the state intact if storing fails.
void CCstmLeaderDraggerBase::Commit() {
    std::vector<OdGePoint3d> arrows = m_arrows;
    if (m_elbowFixed && arrows.size() > 1) {
        arrows.pop_back();  // the arrow still following the cursor is not part of it
    }
    const double h = ResultTextHeight(m_hub.get());
    const double head = m_hub && m_hub->GetMeasureArrowSize() > 0 ? m_hub->GetMeasureArrowSize() : h;
    OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
    const std::vector<OdDbEntityPtr> parts = LeaderParts(db, arrows, m_elbow, CurrentLook(), h, head);
    if (m_preview) {
        m_preview->Hide();
    }
    const OdDbObjectId id = CommitMeasureBlock(db, std::wstring(isA()->name().c_str()),
                                               CCELeaderDimensionType(), parts, MeasureLayer(), ViewWnd());
    // Nothing was stored, so the annotation stays in progress and its preview, only hidden so far,
    // is shown again for another try.
    if (id.isNull()) {
        ShowPreview();
        return;
    }
    m_lastCommitted = id;
    Drop();
    RestartFirstPoint();
    Redraw();
}

// With the landing fixed a right click finishes the multi-leader; before that it discards the
// annotation.
void CCstmLeaderDraggerBase::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_elbowFixed) {
        Commit();
        handled = 1;
        return;
    }
    Cancel(handled);
}

void CCstmLeaderDraggerBase::OnKeyDown(UINT, WPARAM key, LPARAM, int& handled) {
    // Before the landing is fixed these keys do nothing here and handled is left as it was.
    if ((key == VK_RETURN || key == VK_SPACE) && m_elbowFixed) {
        Commit();
        handled = 1;
    } else if (key == VK_ESCAPE) {
        Cancel(handled);
    }
}

void CCstmLeaderDraggerBase::Cancel(int& handled) {
    Drop();
    RestartFirstPoint();
    Redraw();
    handled = 1;
}

void CCstmLeaderDraggerBase::OnSettingChanged(int id) {
    // The preview's callback reads its sizes from the hub on each update, so a redraw is enough to
    // follow these settings.
    if (id == kMNPMeasureSize || id == kMNPMeasureAutoSize || id == kMNPViewUnit) {
        RefreshPreview();
    }
}

// --- arrow leader ---

CDrawCstmLeaderDimDragger::CDrawCstmLeaderDimDragger() : m_settings(LeaderDimSettings()) {
    // Fills m_current so that CurrentLook and GetCurrent show the settings even before the first
    // click.
    TakeSettings();
}

CadSideWindowPtr CDrawCstmLeaderDimDragger::OpenSettingsWindow(ICadViewWndBase* wnd) {
    // Tool and window work on the one settings record; the window names what it changed.
    CadSideWindowPtr window = wnd->ShowLeaderDimCfgWnd(m_settings);
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(window.p, IID_CDrawLeaderDimCfgWnd)) {
        // The handler passes the tool's own record, so FollowChange only has to update m_current.
        // Without the interface the window is still returned, but its changes are not followed.
        cfg->SetNotifyHandler([this](int code) { OnCfgChanged(code, m_settings); });
    }
    return window;
}

void CDrawCstmLeaderDimDragger::TakeSettings() {
    // Copies values instead of sharing the record, so later edits of it reach m_current only
    // through OnCfgChanged or the next first click.
    static_cast<CDELeaderDimensionData&>(m_current) = *m_settings;
}

TLeaderLook CDrawCstmLeaderDimDragger::CurrentLook() const {
    return TwoTextLook(m_current);
}

// Each code moves just its own field; other fields that differ in the record are left alone. A
// null record or an unknown code changes nothing and causes no redraw.
void CDrawCstmLeaderDimDragger::OnCfgChanged(int code,
                                             const std::shared_ptr<CDELeaderDimensionData>& record) {
    if (!record) {
        return;
    }
    CDELeaderDimensionData& settings = *m_settings;
    const bool foreign = record.get() != &settings;
    switch (code) {
        case 0:
            FollowChange(settings, foreign, &CDELeaderDimensionData::SetUpperText,
                         &CDELeaderDimensionData::m_upperText, *record, m_current);
            break;
        case 1:
            FollowChange(settings, foreign, &CDELeaderDimensionData::SetLowerText,
                         &CDELeaderDimensionData::m_lowerText, *record, m_current);
            break;
        case 2:
            FollowChange(settings, foreign, &CDELeaderDimensionData::SetTextAlignType,
                         &CDELeaderDimensionData::m_textAlignType, *record, m_current);
            break;
        case 3:
            FollowChange(settings, foreign, &CDELeaderDimensionData::SetHeadShapeType,
                         &CDELeaderDimensionData::m_headShapeType, *record, m_current);
            break;
        default:
            return;
    }
    RefreshPreview();
}

// --- multi-leader ---

CDrawCstmMLeaderDimDragger::CDrawCstmMLeaderDimDragger() : m_settings(MLeaderDimSettings()) {
    TakeSettings();
}

CadSideWindowPtr CDrawCstmMLeaderDimDragger::OpenSettingsWindow(ICadViewWndBase* wnd) {
    CadSideWindowPtr window = wnd->ShowMLeaderDimCfgWnd(m_settings);
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(window.p, IID_CDrawMLeaderDimCfgWnd)) {
        cfg->SetNotifyHandler([this](int code) { OnCfgChanged(code, m_settings); });
    }
    return window;
}

void CDrawCstmMLeaderDimDragger::TakeSettings() {
    static_cast<CDEMLeaderDimensionData&>(m_current) = *m_settings;
}

TLeaderLook CDrawCstmMLeaderDimDragger::CurrentLook() const {
    return TwoTextLook(m_current);
}

// Type 0 and any value outside 1 to 4 leave the landing free at the cursor; the range check also
// guards the table index. With type 2 (45 degrees), the arrow at (0,0) and the cursor at (10,4),
// along is 9.9 and the elbow is (7,7).
OdGePoint3d CDrawCstmMLeaderDimDragger::ElbowFor(const OdGePoint3d& cursor) const {
    static const double kAngles[] = {0.0, 30.0, 45.0, 60.0, 90.0};
    const int type = m_current.m_fixedAngleType;
    if (type < 1 || type > 4 || m_arrows.empty()) {
        return cursor;
    }
    // The leader keeps the fixed angle to the horizontal, in the quadrant of the cursor, and reaches
    // as far as the cursor's projection on that direction.
    const OdGePoint3d& a = m_arrows.front();
    const double rad = kAngles[type] * M_PI / 180.0;
    // A cursor exactly level with or straight above the arrow counts as right and up, so neither
    // sign is ever zero.
    const double sx = cursor.x >= a.x ? 1.0 : -1.0, sy = cursor.y >= a.y ? 1.0 : -1.0;
    const OdGeVector3d dir(sx * std::cos(rad), sy * std::sin(rad), 0);
    const double along = std::max(0.0, (cursor - a).dotProduct(dir));
    return a + dir * along;
}

// The codes are not those of the arrow leader: 3 is the fixed angle here and the head shape has
// moved to 4.
void CDrawCstmMLeaderDimDragger::OnCfgChanged(int code,
                                              const std::shared_ptr<CDEMLeaderDimensionData>& record) {
    if (!record) {
        return;
    }
    CDEMLeaderDimensionData& settings = *m_settings;
    const bool foreign = record.get() != &settings;
    switch (code) {
        case 0:
            FollowChange(settings, foreign, &CDEMLeaderDimensionData::SetUpperText,
                         &CDEMLeaderDimensionData::m_upperText, *record, m_current);
            break;
        case 1:
            FollowChange(settings, foreign, &CDEMLeaderDimensionData::SetLowerText,
                         &CDEMLeaderDimensionData::m_lowerText, *record, m_current);
            break;
        case 2:
            FollowChange(settings, foreign, &CDEMLeaderDimensionData::SetTextAlignType,
                         &CDEMLeaderDimensionData::m_textAlignType, *record, m_current);
            break;
        // The redraw uses the elbow as it stands; the new angle takes effect at the next mouse
        // move, and not on a landing already fixed.
        case 3:
            FollowChange(settings, foreign, &CDEMLeaderDimensionData::SetFixedAngleType,
                         &CDEMLeaderDimensionData::m_fixedAngleType, *record, m_current);
            break;
        case 4:
            FollowChange(settings, foreign, &CDEMLeaderDimensionData::SetHeadShapeType,
                         &CDEMLeaderDimensionData::m_headShapeType, *record, m_current);
            break;
        default:
            return;
    }
    RefreshPreview();
}

// --- construction note ---

CDrawCstmLTLeaderDimDragger::CDrawCstmLTLeaderDimDragger() : m_settings(LTLeaderDimSettings()) {
    TakeSettings();
}

CadSideWindowPtr CDrawCstmLTLeaderDimDragger::OpenSettingsWindow(ICadViewWndBase* wnd) {
    CadSideWindowPtr window = wnd->ShowLTLeaderDimCfgWnd(m_settings);
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(window.p, IID_CDrawLTLeaderDimCfgWnd)) {
        cfg->SetNotifyHandler([this](int code) { OnCfgChanged(code, m_settings); });
    }
    return window;
}

void CDrawCstmLTLeaderDimDragger::TakeSettings() {
    static_cast<CDELTLeaderDimensionData&>(m_current) = *m_settings;
}

TLeaderLook CDrawCstmLTLeaderDimDragger::CurrentLook() const {
    TLeaderLook look;
    // The whole note goes above the landing, and lowerLines stays empty.
    m_current.SplitTextLines(look.upperLines);
    // Alignment 0 puts the note at the landing's start, 1 at its end.
    look.textAlign = m_current.m_textAlignType == 1 ? 2 : 0;
    // This leader shows either a dot or no head, never the arrow or the cross.
    look.headShape = m_current.m_hasCirclePoint ? 1 : 3;
    return look;
}

void CDrawCstmLTLeaderDimDragger::OnCfgChanged(int code,
                                               const std::shared_ptr<CDELTLeaderDimensionData>& record) {
    if (!record) {
        return;
    }
    CDELTLeaderDimensionData& settings = *m_settings;
    const bool foreign = record.get() != &settings;
    switch (code) {
        case 0:
            FollowChange(settings, foreign, &CDELTLeaderDimensionData::SetText,
                         &CDELTLeaderDimensionData::m_text, *record, m_current);
            break;
        case 1:
            FollowChange(settings, foreign, &CDELTLeaderDimensionData::SetTextAlignType,
                         &CDELTLeaderDimensionData::m_textAlignType, *record, m_current);
            break;
        case 2:
            FollowChange(settings, foreign, &CDELTLeaderDimensionData::SetHasCirclePoint,
                         &CDELTLeaderDimensionData::m_hasCirclePoint, *record, m_current);
            break;
        default:
            return;
    }
    // The landing's width is measured from the lines, so a change of the note's text also changes
    // its length.
    RefreshPreview();
}
