/*
 * Builds the rows and group headers of a property list and carries values between their controls
 * and the entities' getters and setters. Init lays out a row and calls the row type's
 * CreateValueControl, which reads the getter, fills a combo box or an edit, and disables the row
 * when there is no setter. Clicks come back through observers and are reported as an activation. A
 * pick or a finished edit goes to the setter and is then reported as committed (an edit only if it
 * wrote something) and deactivated. Group headers share none of this: they only show or hide the
 * rows and separators added to them.
 */
#include "viewer/panels/entityattr/EntityAttrItems.h"

#include <algorithm>
#include <cmath>

#include "controls/CstmComboBoxBase.h"
#include "ui/controls/XStatic.h"
#include "ui/draw/XText.h"

namespace {

// COLORREF keeps its bytes as 0x00BBGGRR, so these read backwards from web colours: 0xF4F4E0 below
// is red E0, green F4, blue F4. Greys such as this one look the same either way.
constexpr COLORREF kLineColor = 0xE6E6E6;
constexpr COLORREF kNameColor = 0x333333;
constexpr COLORREF kHoverColor = 0xF4F4E0;
constexpr COLORREF kEditingColor = 0xE0EBBD;
constexpr COLORREF kListItemColor = 0xEBE9E7;

int LineWidth() {
    return ScaleDpi(1);
}

// Returns a label docked left in parent, as wide as its text but never wider than maxWidth. A
// negative maxWidth counts as 0, so a very narrow column gives an empty label and not a negative
// rectangle.
XPtr<CXStatic> MakeLabel(CXFrame* parent, const std::wstring& text, COLORREF color, int leftMargin, int maxWidth) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(parent);
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->SetMargin(RECT{leftMargin, 0, 0, 0}, false);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = ScaleDpi(-12);
    // All four colours are the same, so the name does not change under the mouse or when pressed.
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    // Read-only rows show their name greyed.
    label->SetDisableColor(0xC4BFBB);
    label->SetText(text);
    // Font and text must both be set before this, since the measured size depends on them.
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(size.cx, std::max(0, maxWidth)), size.cy}, false);
    return label;
}

// What the combo rows share: the face's tints and arrow, the list's frame and colours.
void ApplyComboRowLook(CCstmComboBoxBase* box, SIZE size) {
    // Everything here is set before the caller's Create on the box. size is the value cell's size
    // and is already in device pixels, so only the constants are scaled.
    box->SetDockType(kDockLeft);
    box->SetMargin(RECT{0, 0, 0, 0}, false);
    box->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    // The 8 taken off the width matches the list's padding of 4 on the left and 4 on the right,
    // set below.
    box->SetListItemSize(SIZE{size.cx - ScaleDpi(8), ScaleDpi(24)}, false);
    box->SetNormalBkColor(0xFFFFFF);
    box->SetHotBkColor(kHoverColor);
    box->SetDroppedBkColor(kEditingColor);
    box->SetHotArrowImage(L"\\common\\arrow_drop.png");
    box->SetDroppedArrowImage(L"\\common\\arrow_drop.png");
    box->SetListPadding(RECT{4, 4, 4, 4}, true);
    box->SetListBkgnd(FrameCellPicture(0).p);
    box->SetListBkColor(0xFFFFFF);
    box->SetListHotItemColor(kListItemColor);
    box->SetListSelItemColor(kListItemColor);
}

// Getters fill a vector passed by reference. An empty getter gives an empty vector, which the rows
// treat as nothing to show.
template <class T>
std::vector<T> ValuesOf(const std::function<void(std::vector<T>&)>& getter) {
    std::vector<T> values;
    if (getter) {
        getter(values);
    }
    return values;
}

// False for a missing callback block as well as for one whose setter is empty, so callers need
// only this one test before they write or decide that a row is read-only.
template <class CB>
bool HasSetter(const std::shared_ptr<CB>& cb) {
    return cb && cb->setter;
}

}  // namespace

// Folds any finite angle into one turn: 725 becomes 5 and -90 becomes 270. Infinities and NaN come
// back unchanged, because fmod has no usable result for them.
double PrepareEntityAttrAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return degrees;
    }
    double a = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its first argument, so a negative angle gives a remainder in (-360,
    // 0] and needs one turn added.
    if (a < 0) {
        a += 360.0;
    }
    // fmod of a value just below a whole turn may round up to it.
    return a >= 360.0 ? 0.0 : a;
}

// width and height are used as given, so callers scale them first. Most callers here ignore the
// returned pointer and leave the line to its parent.
XPtr<CXDockPanel> MakeEntityAttrLine(CXFrame* parent, int width, int height, EDockType dock) {
    XPtr<CXDockPanel> line(new CXDockPanel());
    line->SetParent(parent);
    line->SetDockType(dock);
    line->SetMargin(RECT{0, 0, 0, 0}, false);
    line->SetRect(RECT{0, 0, width, height}, false);
    line->SetBackground(MakeSolidBrush(kLineColor).p);
    return line;
}

// --- the row base ---

CCEntityAttrItemBase::CCEntityAttrItemBase()
    : m_observer(this, &CCEntityAttrItemBase::OnControlEvent, nullptr),
      m_messageObserver(this, &CCEntityAttrItemBase::OnControlMessage) {}

// The observers are members of the row, so they have to come off the control before they are
// destroyed. Combo rows register only the message observer and edit rows only the two events; all
// three are removed here so that the base need not know which kind it is.
CCEntityAttrItemBase::~CCEntityAttrItemBase() {
    if (m_control) {
        m_control->RemoveEventObserver(kFrameEventClick, &m_observer);
        m_control->RemoveEventObserver(kEditExCommit, &m_observer);
        m_control->RemoveMessageObserver(&m_messageObserver);
    }
}

// Follows the COM rules: a null out pointer is E_POINTER, and a successful answer carries a
// reference that the caller must release.
HRESULT STDMETHODCALLTYPE CCEntityAttrItemBase::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CCEntityAttrItemBase) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// Children are docked left, so the order of creation is the order on screen: line, name, line,
// control, line. Row types with extra data store it before calling this, because
// CreateValueControl is called from here and reads it.
int CCEntityAttrItemBase::Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
                               EntityAttrItemCallback callback) {
    SetParent(parent);
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    // The field is moved into the member, so from here on only m_field may be used; the parameter
    // is empty.
    m_field = std::move(field);
    m_callback = std::move(callback);
    const int line = LineWidth();
    MakeEntityAttrLine(this, line, size.cy, kDockLeft);
    // The name panel is made even without a field, since MakeReadOnly uses it without a null test.
    m_namePanel = new CXDockPanel();
    m_namePanel->SetParent(this);
    m_namePanel->SetDockType(kDockLeft);
    m_namePanel->SetMargin(RECT{0, 0, 0, 0}, false);
    m_namePanel->SetRect(RECT{0, 0, nameWidth, size.cy}, false);
    if (m_field) {
        const int margin = ScaleDpi(8);
        // The label may take what the margin leaves: with a name width of 100 and a margin of 8,
        // at most 92.
        MakeLabel(m_namePanel.p, m_field->name.GetString(), kNameColor, margin, nameWidth - margin);
    }
    MakeEntityAttrLine(this, line, size.cy, kDockLeft);
    // The control gets what remains after the name and the three lines: for a row 300 wide, a name
    // width of 100 and lines of 1, that is 300 - 100 - 3 = 197. It has to be created before the
    // closing line to be docked in front of it.
    CreateValueControl(SIZE{size.cx - nameWidth - 3 * line, size.cy}, m_field);
    MakeEntityAttrLine(this, line, size.cy, kDockLeft);
    return 0;
}

// Entry point for the events of the row's own control; other senders are ignored. A click is
// handled the same way for all rows, while any other event goes to the virtual OnOwnControlEvent,
// where the edit rows pick out the commit.
UINT CCEntityAttrItemBase::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (!m_control || sender != static_cast<CXElement*>(m_control.p)) {
        return 0;
    }
    if (id == kFrameEventClick) {
        Activated();
        return 0;
    }
    OnOwnControlEvent(id);
    return 0;
}

// Lets each row type answer its own id in one line. A null object skips the first branch and gets
// E_POINTER from the base, which also answers the shared row id and passes the rest on to the
// panel.
HRESULT CCEntityAttrItemBase::AnswerOwnId(REFIID iid, REFIID own, void** object) {
    if (object && iid == own) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CCEntityAttrItemBase::QueryInterface(iid, object);
}

void CCEntityAttrItemBase::SetActive(bool active) {
    // The boxes show their dropped look while their row is the active one.
    if (auto* box = dynamic_cast<CCstmComboBoxBase*>(m_control.p)) {
        box->SetDropped(active);
    }
}

// Reports only the first click: once the panel has set ActiveFlag, further clicks in the same row
// say nothing. A read-only row has a disabled control and so never reports an activation.
void CCEntityAttrItemBase::Activated() {
    if (!ActiveFlag && m_control && m_control->IsEnabled()) {
        Report(kItemActivate);
    }
}

// m_control must already be set, so the combo rows call this right after assigning it.
void CCEntityAttrItemBase::ObserveClicks() {
    m_control->AddMessageObserver(&m_messageObserver);
}

LRESULT CCEntityAttrItemBase::OnControlMessage(CXFrame* sender, UINT msg, WPARAM, LPARAM, BOOL*) {
    if (msg == XM_CLICK && m_control && sender == m_control.p) {
        Activated();
    }
    // Not taken: the box goes on to open its list.
    return static_cast<LRESULT>(0xFFFFFFFFu);
}

void CCEntityAttrItemBase::Report(CADEntityAttrItemEvent event) {
    if (m_callback) {
        // The copy keeps the callable alive while it runs, even if the receiver replaces or
        // destroys m_callback during the call.
        EntityAttrItemCallback callback = m_callback;
        callback(this, event);
    }
}

// Disabling the panel greys the name, and disabling the control also stops Activated. Call it
// after m_control has been assigned, or the control stays enabled.
void CCEntityAttrItemBase::MakeReadOnly() {
    m_namePanel->SetEnable(false);
    if (m_control) {
        m_control->SetEnable(false);
    }
}

// --- combo rows ---

HRESULT STDMETHODCALLTYPE CCEntityAttrColorItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrColorItem, object);
}

int CCEntityAttrColorItem::Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
                                EntityAttrItemCallback callback, std::shared_ptr<OdCmColor> layerColor) {
    // Stored before the base Init, which calls CreateValueControl and needs the colour there.
    m_layerColor = std::move(layerColor);
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

// The order matters: look, handler and swatch colour are set before Create, the values are shown
// after it, and m_control is assigned before ObserveClicks and MakeReadOnly use it. Without a
// field or getter the value list is empty; only a missing setter makes the row read-only.
void CCEntityAttrColorItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<OdCmColor> values = field && field->colorCB ? ValuesOf(field->colorCB->getter)
                                                                  : std::vector<OdCmColor>{};
    m_box = new CColorComboBox();
    ApplyComboRowLook(m_box.p, size);
    m_box->SetLeftPadding(9);
    m_box->SetSwatchSize(14, 14);
    m_box->SetTextGap(9);
    m_box->TextColor = kNameColor;
    m_box->FontHeight = -12;
    m_box->SetSelChangedHandler([this](const OdCmColor& c) { OnColorPicked(c); });
    if (m_layerColor) {
        m_box->SetDisplayColor(*m_layerColor);
    }
    m_box->Create(this, true, false);
    m_box->ShowColors(values);
    m_control = m_box.p;
    ObserveClicks();
    if (!field || !HasSetter(field->colorCB)) {
        MakeReadOnly();
    }
}

// May be called before the box exists: the colour is then only kept, and CreateValueControl
// applies it later. With a box, the swatch changes at once.
void CCEntityAttrColorItem::SetLayerColor(std::shared_ptr<OdCmColor> color) {
    m_layerColor = std::move(color);
    if (!m_box) {
        return;
    }
    // No single layer: a white swatch.
    m_box->SetDisplayColor(m_layerColor ? *m_layerColor : OdCmColor::fromRGB(255, 255, 255));
}

void CCEntityAttrColorItem::OnColorPicked(const OdCmColor& color) {
    // The member pointer tells WritePicked which callback block of the field to write through, so
    // the combo rows can share one template for different value types.
    WritePicked(&TEntityAttrFieldData::colorCB, color);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrLineStyleItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrLineStyleItem, object);
}

int CCEntityAttrLineStyleItem::Init(CXFrame* parent, SIZE size, int nameWidth,
                                    std::shared_ptr<TEntityAttrFieldData> field, EntityAttrItemCallback callback,
                                    std::shared_ptr<CCadLineStyleCacheMge> cache) {
    m_cache = std::move(cache);
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

// Values and handler are set on the box before Create, which takes the line styles to list and the
// special ids. Without a cache both lists are empty, yet the row is still created and shows
// whatever the box makes of its values.
void CCEntityAttrLineStyleItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<OdDbObjectId> values = field && field->objectIdCB ? ValuesOf(field->objectIdCB->getter)
                                                                        : std::vector<OdDbObjectId>{};
    m_box = new CLineStyleComboBox();
    ApplyComboRowLook(m_box.p, size);
    m_box->SetLeftPadding(8);
    m_box->SetSampleWidth(40);
    m_box->SetSampleGap(8);
    m_box->NameColor = kNameColor;
    m_box->NameFontHeight = -12;
    m_box->SetLinetypes(values);
    m_box->SetSelChangedHandler([this](OdDbObjectId id) { OnLinetypePicked(id); });
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
    std::vector<OdDbObjectId> special;
    if (m_cache) {
        // Build comes first so that the two reads below see the cache's built contents.
        m_cache->Build();
        m_cache->GetLineStyles(styles, 1);
        special = m_cache->GetSpecialLinetypeIds();
    }
    m_box->Create(this, styles, special);
    m_control = m_box.p;
    ObserveClicks();
    if (!field || !HasSetter(field->objectIdCB)) {
        MakeReadOnly();
    }
}

void CCEntityAttrLineStyleItem::OnLinetypePicked(const OdDbObjectId& id) {
    WritePicked(&TEntityAttrFieldData::objectIdCB, id);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrLineWeightItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrLineWeightItem, object);
}

int CCEntityAttrLineWeightItem::Init(CXFrame* parent, SIZE size, int nameWidth,
                                     std::shared_ptr<TEntityAttrFieldData> field, EntityAttrItemCallback callback,
                                     std::shared_ptr<OdDb::LineWeight> layerLineWeight) {
    m_layerLineWeight = std::move(layerLineWeight);
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

void CCEntityAttrLineWeightItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<OdDb::LineWeight> values = field && field->lineWeightCB
                                                     ? ValuesOf(field->lineWeightCB->getter)
                                                     : std::vector<OdDb::LineWeight>{};
    m_box = new CLineWeightComboBox();
    ApplyComboRowLook(m_box.p, size);
    m_box->SetLeftPadding(9);
    m_box->SetSampleWidth(40);
    m_box->SetSampleGap(9);
    m_box->TextColor = kNameColor;
    m_box->TextFontHeight = -12;
    // The box works with plain integers, so the enum values are converted here and the handler
    // below casts the picked integer back.
    m_box->SetLineWeights(std::vector<int>(values.begin(), values.end()));
    m_box->SetSelChangedHandler([this](int w) { OnLineWeightPicked(OdDb::LineWeight(w)); });
    if (m_layerLineWeight) {
        m_box->ShowSample(*m_layerLineWeight);
    }
    m_box->Create(this);
    m_control = m_box.p;
    ObserveClicks();
    if (!field || !HasSetter(field->lineWeightCB)) {
        MakeReadOnly();
    }
}

// Like the colour row's setter, this works before the box exists by keeping the value for
// CreateValueControl. A null value on an existing box replaces the sample, so the previous layer's
// weight does not stay on show.
void CCEntityAttrLineWeightItem::SetLayerLineWeight(std::shared_ptr<OdDb::LineWeight> lineWeight) {
    m_layerLineWeight = std::move(lineWeight);
    if (m_box) {
        // No single layer: the thinnest bar, in black.
        m_box->ShowSample(m_layerLineWeight ? int(*m_layerLineWeight) : int(OdDb::kLnWt000));
    }
}

void CCEntityAttrLineWeightItem::OnLineWeightPicked(OdDb::LineWeight lineWeight) {
    WritePicked(&TEntityAttrFieldData::lineWeightCB, lineWeight);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrLayerItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrLayerItem, object);
}

int CCEntityAttrLayerItem::Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
                                EntityAttrItemCallback callback, std::shared_ptr<CCadLayerCacheMge> cache) {
    m_cache = std::move(cache);
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

// Same order of steps as the line style row, with the layers read from the layer cache. The values
// from the getter are the entities' current layers; the cache supplies the entries to choose from.
void CCEntityAttrLayerItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<OdDbObjectId> values = field && field->objectIdCB ? ValuesOf(field->objectIdCB->getter)
                                                                        : std::vector<OdDbObjectId>{};
    m_box = new CLayerComboBox();
    ApplyComboRowLook(m_box.p, size);
    m_box->LeftPadding = ScaleDpi(9);
    m_box->TextColor = kNameColor;
    m_box->FontHeight = -12;
    m_box->SetLayers(values);
    m_box->SetSelChangedHandler([this](OdDbObjectId id) { OnLinetypePicked(id); });
    LayerEntries layers;
    if (m_cache) {
        m_cache->GetLayerList(layers);
    }
    m_box->Create(this, layers);
    m_control = m_box.p;
    ObserveClicks();
    if (!field || !HasSetter(field->objectIdCB)) {
        MakeReadOnly();
    }
}

// The id comes from the layer box. It is written through objectIdCB, the same member that the line
// style and text style rows use, so the row's own field decides which property changes.
void CCEntityAttrLayerItem::OnLinetypePicked(const OdDbObjectId& id) {
    WritePicked(&TEntityAttrFieldData::objectIdCB, id);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrTextStyleItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrTextStyleItem, object);
}

int CCEntityAttrTextStyleItem::Init(CXFrame* parent, SIZE size, int nameWidth,
                                    std::shared_ptr<TEntityAttrFieldData> field, EntityAttrItemCallback callback,
                                    std::shared_ptr<CCadTextStyleCacheMge> cache) {
    m_cache = std::move(cache);
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

// Follows the layer row, with the list taken from the text style cache. An absent cache leaves the
// list empty but does not make the row read-only.
void CCEntityAttrTextStyleItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<OdDbObjectId> values = field && field->objectIdCB ? ValuesOf(field->objectIdCB->getter)
                                                                        : std::vector<OdDbObjectId>{};
    m_box = new CTextStyleComboBox();
    ApplyComboRowLook(m_box.p, size);
    m_box->LeftPadding = ScaleDpi(9);
    m_box->TextColor = kNameColor;
    m_box->SetTextStyles(values);
    m_box->SetSelChangedHandler([this](OdDbObjectId id) { OnLinetypePicked(id); });
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> styles;
    if (m_cache) {
        m_cache->GetTextStyles(styles);
    }
    m_box->Create(this, styles);
    m_control = m_box.p;
    ObserveClicks();
    if (!field || !HasSetter(field->objectIdCB)) {
        MakeReadOnly();
    }
}

// Here the id is the one picked in the text style box, written through the field's objectIdCB.
void CCEntityAttrTextStyleItem::OnLinetypePicked(const OdDbObjectId& id) {
    WritePicked(&TEntityAttrFieldData::objectIdCB, id);
}

// --- edit rows ---

void CCEntityAttrEditItemBase::MakeEdit(SIZE size, int kind, bool textMargin) {
    // The caller must have created m_edit, and must already have set whatever Create should find,
    // such as the decimals and unit of the real row. Values are shown only after this returns.
    m_edit->SetDockType(kDockLeft);
    m_edit->SetMargin(RECT{0, 0, 0, 0}, false);
    m_edit->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    m_edit->SetNormalBkColor(0xFFFFFF);
    m_edit->SetHotBkColor(kHoverColor);
    m_edit->SetFocusBkColor(kEditingColor);
    m_edit->TextColor = kNameColor;
    m_edit->FontHeight = -12;
    m_edit->EnterEndsEditing = 1;
    if (textMargin) {
        m_edit->SetPadding(RECT{8, 0, 0, 0});
    }
    m_edit->Create(this, kind);
    m_control = m_edit.p;
    // Both events reach OnControlEvent through the same observer: the click becomes an activation
    // and the commit ends in CommitEdit. The base destructor takes both off again.
    m_control->AddEventObserver(kFrameEventClick, &m_observer);
    m_control->AddEventObserver(kEditExCommit, &m_observer);
}

// Replaces the combo version of the base; without an edit it does nothing.
void CCEntityAttrEditItemBase::SetActive(bool active) {
    if (m_edit) {
        m_edit->SetFocusLook(active);
    }
}

void CCEntityAttrEditItemBase::OnOwnControlEvent(int id) {
    if (id == kEditExCommit) {
        CommitEdit();
    }
}

HRESULT STDMETHODCALLTYPE CCEntityAttrIntItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrIntItem, object);
}

// One value is shown as a number. Two or more count as differing, without being compared here, and
// show the shared text for several values. With none the edit stays blank and the row becomes
// read-only, even if the field has a setter.
void CCEntityAttrIntItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<int> values = field && field->intCB ? ValuesOf(field->intCB->getter) : std::vector<int>{};
    m_edit = new CQZEditEx();
    MakeEdit(size, CQZEditEx::kInteger, false);
    if (values.size() == 1) {
        m_edit->SetIntValue(values[0]);
    } else if (values.size() >= 2) {
        m_edit->SetValueText(kSeveralValuesText);
    }
    if (!field || !HasSetter(field->intCB) || values.empty()) {
        MakeReadOnly();
    }
}

// Writes only a number that the user changed and that differs from what the entities hold. The end
// of editing is reported whether or not anything was written, so that the panel can release the
// row.
void CCEntityAttrIntItem::CommitEdit() {
    bool committed = false;
    if (m_field && HasSetter(m_field->intCB)) {
        const bool edited = m_edit->IntValue && m_edit->ChangedByUser;
        if (edited) {
            const int typed = *m_edit->IntValue;
            // std::clamp requires its lower bound not to exceed the upper one, hence the inner
            // max: with a minimum of 5 and a maximum of 0 the range shrinks to just 5.
            const int value = std::clamp(typed, m_field->minInt, std::max(m_field->minInt, m_field->maxInt));
            if (value != typed) {
                // Shows the limit that was applied: 250 typed into a range of 1 to 100 turns into
                // 100, even if nothing is written afterwards.
                m_edit->SetIntValue(value);
            }
            const std::vector<int> before = ValuesOf(m_field->intCB->getter);
            // Skips the write only when the getter reports exactly one value and it equals the new
            // one. If the entities differ, say 3 and 7, typing 3 is still written, so that all of
            // them get it.
            committed = !(before.size() == 1 && before[0] == value);
            if (committed) {
                m_field->intCB->setter(value);
                // Reads the entities again, since a setter may not have taken the value as given.
                // The edit is touched only if they now report a different value or several.
                ShowAfterWrite<int>(ValuesOf(m_field->intCB->getter), value, std::equal_to<int>(),
                                    [this](const int& v) { m_edit->SetIntValue(v); });
            }
        }
    }
    // Committed is reported before deactivate, the same order as for a combo pick.
    if (committed) {
        Report(kItemCommitted);
    }
    Report(kItemDeactivate);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrStringItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrStringItem, object);
}

// Shows values by the same rule as the integer row, but as text with a left margin. An empty list
// makes the row read-only; a single empty string does not.
void CCEntityAttrStringItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<CString> values = field && field->stringCB ? ValuesOf(field->stringCB->getter)
                                                                 : std::vector<CString>{};
    m_edit = new CQZEditEx();
    MakeEdit(size, CQZEditEx::kText, true);
    if (values.size() == 1) {
        m_edit->SetStringValue(values[0].GetString());
    } else if (values.size() >= 2) {
        m_edit->SetValueText(kSeveralValuesText);
    }
    if (!field || !HasSetter(field->stringCB) || values.empty()) {
        MakeReadOnly();
    }
}

// Takes the same path as the integer row, without a range. Text is compared through Str(), both to
// skip an unchanged write and to decide whether the edit needs showing again.
void CCEntityAttrStringItem::CommitEdit() {
    bool committed = false;
    if (m_field && HasSetter(m_field->stringCB)) {
        // An emptied text is no value: the entities keep theirs.
        const bool edited = !m_edit->TextValue.empty() && m_edit->ChangedByUser;
        if (edited) {
            const CString value(m_edit->TextValue.c_str());
            const std::vector<CString> before = ValuesOf(m_field->stringCB->getter);
            committed = !(before.size() == 1 && before[0].Str() == value.Str());
            if (committed) {
                m_field->stringCB->setter(value);
                ShowAfterWrite<CString>(
                    ValuesOf(m_field->stringCB->getter), value,
                    [](const CString& a, const CString& b) { return a.Str() == b.Str(); },
                    [this](const CString& v) { m_edit->SetStringValue(v.GetString()); });
            }
        }
    }
    if (committed) {
        Report(kItemCommitted);
    }
    Report(kItemDeactivate);
}

HRESULT STDMETHODCALLTYPE CCEntityAttrDoubleItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(iid, IID_CCEntityAttrDoubleItem, object);
}

int CCEntityAttrDoubleItem::Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
                                 EntityAttrItemCallback callback, int precision, const std::wstring& unit) {
    // Precision and unit are kept before the base Init, because CreateValueControl hands them to
    // the edit.
    m_precision = precision;
    m_unit = unit;
    return CCEntityAttrItemBase::Init(parent, size, nameWidth, std::move(field), std::move(callback));
}

void CCEntityAttrDoubleItem::CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
    const std::vector<double> values = field && field->doubleCB ? ValuesOf(field->doubleCB->getter)
                                                                : std::vector<double>{};
    m_edit = new CQZEditEx();
    // Decimals and suffix go in before MakeEdit, which calls Create on the edit.
    m_edit->Decimals = m_precision;
    m_edit->Suffix = m_unit;
    MakeEdit(size, CQZEditEx::kReal, true);
    if (values.size() == 1) {
        m_edit->SetRealValue(values[0]);
    } else if (values.size() >= 2) {
        m_edit->SetValueText(kSeveralValuesText);
    }
    if (!field || !HasSetter(field->doubleCB) || values.empty()) {
        MakeReadOnly();
    }
}

// Shows the entities' current value again without rebuilding the row. An empty result leaves the
// old display, and the enabled state stays as it was set at creation.
void CCEntityAttrDoubleItem::RefreshValue() {
    if (!m_field || !m_field->doubleCB || !m_edit) {
        return;
    }
    const std::vector<double> values = ValuesOf(m_field->doubleCB->getter);
    if (values.size() == 1) {
        m_edit->SetRealValue(values[0]);
    } else if (values.size() >= 2) {
        m_edit->SetValueText(kSeveralValuesText);
    }
}

// Works like the integer commit, with angles folded into one turn before the comparison: typing
// -90 shows and writes 270, and typing 450 over a stored 90 writes nothing.
void CCEntityAttrDoubleItem::CommitEdit() {
    bool committed = false;
    if (m_field && HasSetter(m_field->doubleCB)) {
        const bool edited = m_edit->RealValue && m_edit->ChangedByUser;
        // The 0.0 is only a filler for an edit without a number; it is never written, because
        // edited is false in that case.
        double value = m_edit->RealValue ? *m_edit->RealValue : 0.0;
        // Runs for an untouched edit too: a stored 370 is then displayed as 10, but nothing is
        // written, since edited stays false.
        if (m_field->kind == kEAFAngle && m_edit->RealValue) {
            const double prepared = PrepareEntityAttrAngle(value);
            if (prepared != value) {
                m_edit->SetRealValue(prepared);
                // Setting the value clears the edit's mark; the user's change still counts.
                m_edit->ChangedByUser = edited ? 1 : 0;
                value = prepared;
            }
        }
        if (edited) {
            const std::vector<double> before = ValuesOf(m_field->doubleCB->getter);
            committed = !(before.size() == 1 && EntityAttrRealsEqual(before[0], value));
            if (committed) {
                m_field->doubleCB->setter(value);
                ShowAfterWrite<double>(ValuesOf(m_field->doubleCB->getter), value, EntityAttrRealsEqual,
                                       [this](const double& v) { m_edit->SetRealValue(v); });
            }
        }
    }
    if (committed) {
        Report(kItemCommitted);
    }
    Report(kItemDeactivate);
}

// --- the group header ---

CCEntityAttrGroup::CCEntityAttrGroup()
    : m_observer(this, &CCEntityAttrGroup::OnControlEvent, nullptr),
      m_normalBrush(MakeSolidBrush(0xFAFAFA)),
      m_hoverBrush(MakeSolidBrush(kHoverColor)) {}

// Both buttons are null if BuildHeader was never called. Otherwise they point at m_observer, which
// is destroyed with this object, so it is removed first.
CCEntityAttrGroup::~CCEntityAttrGroup() {
    for (CXButton* b : {m_expand.p, m_collapse.p}) {
        if (b) {
            b->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CCEntityAttrGroup::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCEntityAttrGroup) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// Must run before Expand or Collapse, which use both buttons without a null test. Parts are docked
// left in the order they are made.
void CCEntityAttrGroup::BuildHeader(SIZE size, const TEntityAttrGroupData& group) {
    const int line = LineWidth();
    const int icon = ScaleDpi(16);
    const int gap = ScaleDpi(4);
    MakeEntityAttrLine(this, line, size.cy, kDockLeft);
    XPtr<CXDockPanel> iconPanel(new CXDockPanel());
    iconPanel->SetParent(this);
    iconPanel->SetDockType(kDockLeft);
    const int top = (size.cy - icon) / 2;
    // Centres the icon vertically, with an odd pixel going below: a height of 29 gives 6 above and
    // 29 - 6 - 16 = 7 below.
    iconPanel->SetMargin(RECT{gap, top, 0, size.cy - top - icon}, false);
    iconPanel->SetRect(RECT{0, 0, icon, icon}, false);
    auto makeButton = [&](int firstCell) {
        XPtr<CXButton> button(new CXButton());
        button->SetParent(iconPanel.p);
        button->SetDockType(kDockLeft);
        button->SetMargin(RECT{0, 0, 0, 0}, false);
        button->SetRect(RECT{0, 0, icon, icon}, false);
        for (int state = 0; state < 3; ++state) {
            XPtr<CSDImage> image = LoadSkinPicture(L"\\Viewer\\docframe\\expand.png", kDrawStretch);
            // The cut is in the picture's own pixels and so is not scaled; the stretch mode fits
            // it to the scaled icon. The three states of expand use x from 0 to 48, those of
            // collapse from 64 to 112, and the cell between them is not used.
            RECT cut{16 * (firstCell + state), 0, 16 * (firstCell + state + 1), 16};
            image->SetCutRect(cut, true);
            button->Bkg[state] = image.p;
        }
        button->AddEventObserver(kButtonClick, &m_observer);
        return button;
    };
    m_expand = makeButton(0);
    m_collapse = makeButton(4);
    // A header starts expanded, with only the collapse arrow showing. Exactly one arrow is visible
    // after this, and IsExpanded reads the state from that, so there is no separate flag to keep
    // in step.
    m_expand->SetVisible(false);
    XPtr<CXDockPanel> title(new CXDockPanel());
    title->SetParent(this);
    title->SetDockType(kDockLeft);
    title->SetMargin(RECT{gap, 0, 0, 0}, false);
    // Takes off everything else in the row, both gaps included: a width of 300 with lines of 1,
    // gaps of 4 and an icon of 16 leaves 274. The max guards against a header narrower than its
    // fixed parts.
    const int titleWidth = std::max(0, size.cx - line - gap - icon - line - gap);
    title->SetRect(RECT{0, 0, titleWidth, size.cy}, false);
    XPtr<CXStatic> label = MakeLabel(title.p, group.name.GetString(), 0, 0, titleWidth);
    // Title and label let the mouse through, so hovering over or double-clicking the name acts on
    // the header itself.
    title->SetHitTestTransparent();
    label->SetHitTestTransparent();
    MakeEntityAttrLine(this, line, size.cy, kDockLeft);
}

// Only rows and separators already added are shown; one added later keeps its own visibility until
// the next toggle. The callback comes last, so the receiver finds the rows and arrows already
// switched.
void CCEntityAttrGroup::Expand() {
    for (auto& f : m_rows) {
        f->SetVisible(true);
    }
    for (auto& f : m_separators) {
        f->SetVisible(true);
    }
    m_expand->SetVisible(false);
    m_collapse->SetVisible(true);
    if (m_expandCallback) {
        m_expandCallback(1);
    }
}

// Mirror of Expand, reporting 0 where that reports 1. Rows are hidden, not removed, so they keep
// their controls and contents.
void CCEntityAttrGroup::Collapse() {
    for (auto& f : m_rows) {
        f->SetVisible(false);
    }
    for (auto& f : m_separators) {
        f->SetVisible(false);
    }
    m_collapse->SetVisible(false);
    m_expand->SetVisible(true);
    if (m_expandCallback) {
        m_expandCallback(0);
    }
}

UINT CCEntityAttrGroup::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_expand.p)) {
        Expand();
    } else if (sender == static_cast<CXElement*>(m_collapse.p)) {
        Collapse();
    }
    return 0;
}

LRESULT CCEntityAttrGroup::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    // A double click toggles the group, and the visible arrow tells which way. The else matters:
    // Expand makes the collapse arrow visible, so a second independent test would close the group
    // again at once.
    if (msg == WM_LBUTTONDBLCLK) {
        if (m_expand && m_expand->OwnVisible()) {
            Expand();
        } else if (m_collapse && m_collapse->OwnVisible()) {
            Collapse();
        }
        // handled may be null, so it is tested before the message is marked as taken.
        if (handled) {
            *handled = TRUE;
        }
        return 0;
    }
    return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
}

LRESULT CCEntityAttrGroup::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    // The brush is compared first so that repeated enter messages do not repaint the header. The
    // base still gets the message in either case.
    if (GetBackground() != m_hoverBrush.p) {
        SetBackground(m_hoverBrush.p);
        Invalidate();
    }
    return CXDockPanel::OnMouseEnter(msg, wParam, lParam, handled);
}

LRESULT CCEntityAttrGroup::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    // Puts the normal brush back by the same rule, repainting only on a real change.
    if (GetBackground() != m_normalBrush.p) {
        SetBackground(m_normalBrush.p);
        Invalidate();
    }
    return CXDockPanel::OnMouseLeave(msg, wParam, lParam, handled);
}
