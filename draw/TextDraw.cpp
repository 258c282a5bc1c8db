/*
 * Places single-line and multi-line texts: the user fills in a settings window, a preview follows
 * the cursor centred on it, and a left click puts the text into the drawing. Start turns the
 * window's answer into text data and gives it to an entity helper, whose Rebuild makes the entity
 * and whose SetPosition moves it. The multi-line tool ends its placing after one click, while the
 * single-line tool goes on with the next number when automatic numbering is set. Building, moving
 * and committing run inside Guarded, so an exception ends the placing with a message.
 */
#include "draw/TextDraw.h"

#include <cmath>

#include "draw/ShapeEntityHelpers.h"
#include "draw/TextStyles.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/SnapManager.h"
#include "view/TextCfgResult.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/ToolPrompt.h"

// Both tools stand directly under CQZDraggerBase in the runtime class tree; their shared C++ base
// CDTextDrawBase does not appear there.
ODRX_CONS_DEFINE_MEMBERS(CDSingleTextDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDMulLineTextDraw, CQZDraggerBase)

void RegisterTextToolClasses() {
    CDSingleTextDraw::rxInit();
    CDMulLineTextDraw::rxInit();
}

void UnregisterTextToolClasses() {
    CDSingleTextDraw::rxUninit();
    CDMulLineTextDraw::rxUninit();
}

namespace {

constexpr const wchar_t* kSinglePrompt = L"单行文本：移动以确定文字位置，点击左键完成，Esc或右键退出";
constexpr const wchar_t* kMulLinePrompt = L"多行文本：移动以确定文字位置，点击左键完成，Esc或右键退出";
constexpr const wchar_t* kFailTitle = L"提示";
constexpr const wchar_t* kFailText = L"文字创建失败，未添加到图纸中。";

// Copies the settings both kinds of text share; PrepareTextEntity and the helpers read them from
// here.
void FillTextBase(CDETextBaseParam& out, const TQZTextCfgResult& in) {
    out.m_fontName = in.fontName;
    out.m_bold = in.bold;
    out.m_italic = in.italic;
    out.m_color = in.color;
    out.m_autoHeight = in.autoHeight;
    out.m_height = in.height;
}

// The centre of a box given by its corners, in the plane z = 0.
OdGePoint3d BoxCentre(const OdGePoint3dArray& corners) {
    double x = 0, y = 0;
    for (const auto& p : corners) {
        x += p.x;
        y += p.y;
    }
    const double n = corners.empty() ? 1.0 : double(corners.size());
    return OdGePoint3d(x / n, y / n, 0.0);
}

// The steps every new text entity takes before its own fields: drawing defaults, normal, layer, style,
// linetype, lineweight and colour.
void PrepareTextEntity(OdDbEntity* entity, OdDbDatabase* database, const OdDbObjectId& layer,
                       std::shared_ptr<CDETextBaseParam> data, std::shared_ptr<CCadTextStyleCacheMge> styles,
                       const std::function<void(const OdDbObjectId&)>& setStyle,
                       const std::function<void(const OdGeVector3d&)>& setNormal) {
    // Style and normal are set through callbacks because the two text classes are handled here as
    // plain OdDbEntity, which has neither setter. The database and data must not be null; both
    // BuildEntities methods check that first.
    const OdGeVector3d normal = GetCurrentUcsNormal(database);
    // An invalid id, which is what the tools pass when no layer was chosen, means the current
    // layer.
    const OdDbObjectId layerId = layer.isValid() ? layer : database->getCLAYER();
    // Comes before the other setters, because it writes the drawing's defaults over layer, colour,
    // linetype and lineweight.
    entity->setDatabaseDefaults(database);
    setNormal(normal);
    if (layerId.isValid()) {
        entity->setLayer(layerId);
    }
    const OdDbObjectId style = FindOrCreateTextStyle(OdDbDatabasePtr(database), std::move(styles), data);
    // Without a style the entity keeps the one from the drawing's defaults.
    if (!style.isNull()) {
        setStyle(style);
    }
    entity->setLinetype(database->getLinetypeContinuousId());
    entity->setLineWeight(OdDb::kLnWtByLwDefault);
    entity->setColor(data->m_color);
}

// The helpers hold no window of their own, so the cache is reached through the snap manager. Null
// when any link of that chain is absent.
std::shared_ptr<CCadTextStyleCacheMge> StylesOf(const std::shared_ptr<TQZDraggerDrawParam>& param) {
    if (param && param->snapManager) {
        if (ICadViewWndBase* wnd = param->snapManager->GetViewWnd()) {
            return wnd->GetTextStyleCacheMge();
        }
    }
    return nullptr;
}

}  // namespace

// The first number and its side of the text are only stored here; NumberedText joins them to the
// text for each entity.
std::shared_ptr<CDESingleTextData> SingleTextDataFromCfg(const TQZTextCfgResult& result) {
    auto data = std::make_shared<CDESingleTextData>();
    FillTextBase(*data, result);
    data->m_autoNumber = result.addOrder;
    data->m_startNumber = result.startOrder;
    data->m_numberFirst = result.orderPosition;
    data->m_text = result.text;
    return data;
}

std::shared_ptr<CDEMulLineTextData> MulLineTextDataFromCfg(const TQZTextCfgResult& result) {
    auto data = std::make_shared<CDEMulLineTextData>();
    FillTextBase(*data, result);
    data->m_alignment = result.alignment;
    data->m_lineSpacing = result.lineSpacing;
    data->m_widthFactor = result.widthFactor;
    data->m_text = result.text;
    // Each run is copied into a record of its own, so the text data does not share them with the
    // window's answer. Null runs are left out.
    for (const auto& run : result.colorRuns) {
        if (run) {
            data->m_colorRuns.push_back(std::make_shared<CDEMulLineTextData::TSubColorInfo>(
                CDEMulLineTextData::TSubColorInfo{run->start, run->color}));
        }
    }
    return data;
}

// The number stands next to the text without a separator. With start number 5, index 2 and text
// "A" the result is "7A" when the number goes first and "A7" otherwise.
std::wstring NumberedText(const CDESingleTextData& data, int sequenceIndex) {
    if (!data.m_autoNumber) {
        return data.m_text;
    }
    const std::wstring number = std::to_wstring(data.m_startNumber + sequenceIndex);
    return data.m_numberFirst ? number + data.m_text : data.m_text + number;
}

// --- single-line text entity ---

CTextEntityHelper::CTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                     std::shared_ptr<CDESingleTextData> data, int sequenceIndex,
                                     OdDbObjectId layer, int viewCheck)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), viewCheck, 0),
      m_param(std::move(param)),
      m_data(std::move(data)),
      m_sequenceIndex(sequenceIndex),
      m_layer(layer) {}

// A non-zero markup turns into view check 1 for the helper, zero into 0.
std::shared_ptr<CTextEntityHelper> MakeTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                                        std::shared_ptr<CDESingleTextData> data,
                                                        int sequenceIndex, OdDbObjectId layer, int markup) {
    return std::make_shared<CTextEntityHelper>(std::move(param), std::move(data), sequenceIndex, layer,
                                               markup ? 1 : 0);
}

// Makes the text at the origin, and SetPosition moves it from there. An empty list, for want of a
// database or data, makes no entity.
std::vector<OdDbEntityPtr> CTextEntityHelper::BuildEntities() {
    if (!m_database || !m_data) {
        return {};
    }
    OdDbTextPtr text = OdDbText::createObject();
    m_text = text;
    // The offset belongs to the size of the old entity, so it is dropped here and measured again
    // at the next SetPosition.
    m_offset.reset();
    PrepareTextEntity(
        text.get(), m_database.get(), m_layer, m_data, StylesOf(m_param),
        [&](const OdDbObjectId& id) { text->setTextStyle(id); },
        [&](const OdGeVector3d& n) { text->setNormal(n); });
    text->setHorizontalMode(OdDb::kTextLeft);
    text->setVerticalMode(OdDb::kTextBase);
    text->setPosition(OdGePoint3d::kOrigin);
    text->setHeight(m_data->m_height);
    text->setTextString(NumberedText(*m_data, m_sequenceIndex).c_str());
    return {OdDbEntityPtr(text.get())};
}

// m_text has to follow when the base class swaps the entity, or SetPosition would go on moving the
// old object. If the new one is not an OdDbText the cast gives null and SetPosition does nothing.
void CTextEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (before.get() == m_text.get()) {
        m_text = OdDbText::cast(after.get());
    }
}

// Puts the middle of the text's box, not its base point, on the given point. The offset is
// measured once per entity, since moving the text does not change it.
void CTextEntityHelper::SetPosition(const OdGePoint3d& point) {
    if (!m_text) {
        return;
    }
    if (!m_offset) {
        OdGePoint3dArray corners;
        m_text->getBoundingPoints(corners);
        const OdGePoint3d centre = BoxCentre(corners);
        const OdGePoint3d position = m_text->position();
        // The vector runs from the box centre to the text position. For a text at (0, 0) with its
        // box centre at (5, 2) it is (-5, -2), so a cursor at (100, 50) puts the position at (95,
        // 48) and the centre under the cursor.
        m_offset = std::make_shared<OdGeMatrix3d>(
            OdGeMatrix3d::translation(OdGeVector3d(position.x - centre.x, position.y - centre.y, 0.0)));
    }
    OdGePoint3d p = point;
    p.transformBy(*m_offset);
    m_text->setPosition(p);
    RefreshView({OdDbEntityPtr(m_text.get())});
}

// --- multi-line text entity ---

CMTextEntityHelper::CMTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                       std::shared_ptr<CDEMulLineTextData> data, OdDbObjectId layer)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), 1, 0),
      m_param(std::move(param)),
      m_data(std::move(data)),
      m_layer(layer) {}

// The multi-line counterpart of CTextEntityHelper::BuildEntities: one MText at the origin, with
// its offset measured later. The contents come from the text data, colour runs included.
std::vector<OdDbEntityPtr> CMTextEntityHelper::BuildEntities() {
    if (!m_database || !m_data) {
        return {};
    }
    const std::wstring contents = m_data->BuildMTextContents();
    OdDbMTextPtr mtext = OdDbMText::createObject();
    m_mtext = mtext;
    // New contents or another height change the box, so the old offset no longer fits.
    m_offset.reset();
    PrepareTextEntity(
        mtext.get(), m_database.get(), m_layer, m_data, StylesOf(m_param),
        [&](const OdDbObjectId& id) { mtext->setTextStyle(id); },
        [&](const OdGeVector3d& n) { mtext->setNormal(n); });
    // The middle row always; the column from the alignment.
    OdDbMText::AttachmentPoint attachment = OdDbMText::kMiddleLeft;
    // Alignment 1 is centre and 2 is right; any other value stays left.
    if (m_data->m_alignment == 1) {
        attachment = OdDbMText::kMiddleCenter;
    } else if (m_data->m_alignment == 2) {
        attachment = OdDbMText::kMiddleRight;
    }
    mtext->setAttachment(attachment);
    mtext->setLocation(OdGePoint3d::kOrigin);
    mtext->setTextHeight(m_data->m_height);
    mtext->setContents(contents.c_str());
    mtext->setLineSpacingFactor(m_data->m_lineSpacing);
    return {OdDbEntityPtr(mtext.get())};
}

// Keeps m_mtext on the entity the base class now holds, so that later moves reach it.
void CMTextEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (before.get() == m_mtext.get()) {
        m_mtext = OdDbMText::cast(after.get());
    }
}

// Centres the text on the point whatever its alignment.
void CMTextEntityHelper::SetPosition(const OdGePoint3d& point) {
    if (!m_mtext) {
        return;
    }
    OdGePoint3d p = point;
    // A middle-centre MText is centred on its location already.
    if (!m_data || m_data->m_alignment != 1) {
        // A left-aligned text located at (0, 0) with its box centre at (5, 0) gets the offset (-5,
        // 0); a right-aligned one gets (5, 0).
        if (!m_offset) {
            OdGePoint3dArray corners;
            m_mtext->getBoundingPoints(corners);
            const OdGePoint3d centre = BoxCentre(corners);
            const OdGePoint3d location = m_mtext->location();
            m_offset = std::make_shared<OdGeMatrix3d>(
                OdGeMatrix3d::translation(OdGeVector3d(location.x - centre.x, location.y - centre.y, 0.0)));
        }
        p.transformBy(*m_offset);
    }
    m_mtext->setLocation(p);
    RefreshView({OdDbEntityPtr(m_mtext.get())});
}

// --- the tools' common ground ---

CDTextDrawBase::~CDTextDrawBase() {
    // Only a context this tool has pushed is popped; m_snapPushed stays unset when Start found no
    // snap manager. The derived destructors have run by now, so their previews are gone already.
    if (m_snapManager && m_snapPushed) {
        m_snapManager->PopSnapContext(this);
    }
    m_drawParam.reset();
}

ICadViewWndBase* CDTextDrawBase::ViewWnd() const {
    return m_snapManager ? m_snapManager->GetViewWnd() : nullptr;
}

// Gives the origin when there is no snap manager.
OdGePoint3d CDTextDrawBase::CursorPoint() const {
    return m_snapManager ? m_snapManager->GetCursorWorldPoint(m_view) : OdGePoint3d();
}

// Called once a preview stands; EndPlacing is its counterpart and hides the prompt again.
void CDTextDrawBase::BeginPlacing(const std::wstring& prompt) {
    m_prompt = prompt;
    ::ShowToolPrompt(ViewWnd(), prompt.c_str());
    ShowCursor(CCursorManager::GetInstance()->cross);
}

void CDTextDrawBase::EndPlacing() {
    m_prompt.clear();
    ::HideToolPrompt(ViewWnd());
}

// Runs one step and turns any exception into false, a log line and a message box; what names the
// step in the log. After a false result the preview may be gone, so callers must check it again
// before use. Without a window the failure is only logged.
template <class Fn>
bool CDTextDrawBase::Guarded(const wchar_t* what, Fn&& step) {
    try {
        step();
        return true;
    } catch (const OdError& e) {
        LogDebug(L"Text tool error while %ls: %ls", what, e.description().c_str());
    } catch (...) {
        LogDebug(L"Text tool error while %ls: Unknown exception is caught...", what);
    }
    // Whatever was half built goes; nothing reaches the drawing.
    DropPlacing();
    // The prompt goes before the message box opens.
    EndPlacing();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ShowMessageBox(kFailTitle, kFailText, true);
    }
    return false;
}

// --- single-line text tool ---

CDSingleTextDraw::TSTDTextContext::TSTDTextContext(std::shared_ptr<TQZDraggerDrawParam> param,
                                                   std::shared_ptr<CDESingleTextData> record,
                                                   OdDbObjectId layerId, const OdGePoint3d& point,
                                                   int markupFlag)
    : drawParam(std::move(param)),
      data(std::move(record)),
      layer(layerId),
      markup(markupFlag),
      insertionPoint(point) {
    // Held for as long as the context lives; without a helper view there is none.
    if (drawParam && drawParam->helperView) {
        interactivity = std::make_unique<CViewInteractivityMode>(
            OdRxVariantValue(true), OdRxVariantValue(3.0), drawParam->helperView.get());
    }
    // Last, because it reads the draw parameters, data, layer and point set above.
    MakePreview();
}

CDSingleTextDraw::TSTDTextContext::~TSTDTextContext() {
    if (preview) {
        preview->HideFromView();
        preview.reset();
    }
    // Let go only after the preview has been hidden.
    interactivity.reset();
}

// Leaves preview null when Rebuild makes nothing; Start and OnLButtonDown take that as the sign to
// stop. The text appears at insertionPoint, the last known cursor position, so the next numbered
// text shows at once and need not wait for a mouse move.
void CDSingleTextDraw::TSTDTextContext::MakePreview() {
    preview = MakeTextEntityHelper(drawParam, data, sequenceIndex, layer, markup);
    if (preview->Rebuild()) {
        preview->ShowInView();
        preview->SetPosition(insertionPoint);
    } else {
        preview.reset();
    }
}

// Commits the current text and, with automatic numbering, prepares the next one: after a click on
// number 5 the preview shows 6. Without numbering preview stays null, which tells OnLButtonDown
// that the placing is over.
void CDSingleTextDraw::TSTDTextContext::CommitLine() {
    if (preview) {
        preview->CommitToDatabase();
        preview->HideFromView();
        preview.reset();
    }
    if (!data || !data->m_autoNumber) {
        return;
    }
    ++sequenceIndex;
    MakePreview();
}

CDSingleTextDraw::~CDSingleTextDraw() {
    // Without a live context the prompt is already down or was never shown.
    if (m_context) {
        m_context.reset();
        EndPlacing();
    }
}

bool CDSingleTextDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // The given layer counts only with kDimensionLayer; otherwise a null id is passed and
    // PrepareTextEntity takes the current layer.
    return Start(args.toolId, args.param,
                 args.layerArg == TQZDraggerStartArgs::kDimensionLayer ? args.layerId : OdDbObjectId());
}

// Asks for the settings and starts the preview. True means a text now follows the cursor; without
// a window, an answer or a preview the result is false.
bool CDSingleTextDraw::Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param, OdDbObjectId layer) {
    InitWithParam(toolId, param);
    ICadViewWndBase* wnd = ViewWnd();
    // Texts on the measure layer need those layers shown and usable.
    if (toolId == 118 && wnd && !wnd->AreMarkupsVisible()) {
        wnd->ShowMarkups(true, true);
    }
    m_drawParam = std::move(param);
    std::shared_ptr<TQZTextCfgResult> answer =
        wnd ? wnd->ShowSingleTextCfgWnd(OdDbEntityPtr(), nullptr) : nullptr;
    if (answer) {
        std::shared_ptr<CDESingleTextData> data = SingleTextDataFromCfg(*answer);
        // Read after the settings window has returned, so the preview starts where the cursor is
        // now.
        const OdGePoint3d point = CursorPoint();
        Guarded(L"building the text", [&] {
            m_context =
                std::make_unique<TSTDTextContext>(m_drawParam, data, layer, point, toolId == 117 ? 1 : 0);
        });
        // Two failures meet here. After an exception Guarded has shown its message; when Rebuild
        // only answers false the context exists without a preview and is dropped silently.
        if (m_context && m_context->preview) {
            BeginPlacing(kSinglePrompt);
        } else {
            m_context.reset();
        }
    }
    // Done whether or not there is a text to place. m_snapPushed tells the base destructor to pop
    // it.
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
        m_snapPushed = true;
    }
    return m_context != nullptr;
}

void CDSingleTextDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_context) {
        return;
    }
    const OdGePoint3d point = CursorPoint();
    Guarded(L"moving the text", [&] {
        // Kept even though the preview moves anyway: MakePreview puts the next numbered text
        // there.
        m_context->insertionPoint = point;
        if (m_context->preview) {
            m_context->preview->SetPosition(point);
        }
    });
    handled = 1;
}

void CDSingleTextDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_context) {
        return;
    }
    Guarded(L"placing the text", [&] { m_context->CommitLine(); });
    // The context is tested again because a failure inside Guarded may have dropped it. A context
    // without a preview means the last text is placed; with one, the next number already follows
    // the cursor.
    if (m_context && !m_context->preview) {
        m_context.reset();
        EndPlacing();
    }
    handled = 1;
}

// --- multi-line text tool ---

CDMulLineTextDraw::~CDMulLineTextDraw() {
    // The prompt is taken down only while a text is still being placed.
    if (m_preview) {
        DropPlacing();
        EndPlacing();
    }
}

// Does nothing when there is no preview, so it can follow a click, a failure or the destructor.
void CDMulLineTextDraw::DropPlacing() {
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
}

bool CDMulLineTextDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    return Start(args.toolId, args.param);
}

// Works as in the single-line tool, but the preview is held directly and the text goes on the
// current layer, since a null layer id is passed.
bool CDMulLineTextDraw::Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param) {
    InitWithParam(toolId, param);
    m_drawParam = std::move(param);
    ICadViewWndBase* wnd = ViewWnd();
    std::shared_ptr<TQZTextCfgResult> answer =
        wnd ? wnd->ShowMulLineTextCfgWnd(OdDbEntityPtr(), nullptr) : nullptr;
    if (answer) {
        const OdGePoint3d point = CursorPoint();
        Guarded(L"building the text", [&] {
            m_preview = std::make_shared<CMTextEntityHelper>(m_drawParam, MulLineTextDataFromCfg(*answer),
                                                             OdDbObjectId());
            // A false result raises no exception, so no message appears; the empty m_preview then
            // makes Start return false.
            if (m_preview->Rebuild()) {
                m_preview->ShowInView();
                m_preview->SetPosition(point);
            } else {
                m_preview.reset();
            }
        });
        if (m_preview) {
            BeginPlacing(kMulLinePrompt);
        }
    }
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
        m_snapPushed = true;
    }
    return m_preview != nullptr;
}

void CDMulLineTextDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_preview) {
        return;
    }
    const OdGePoint3d point = CursorPoint();
    // When the move fails, Guarded drops the preview, and later moves return at the check above.
    Guarded(L"moving the text", [&] { m_preview->SetPosition(point); });
    handled = 1;
}

void CDMulLineTextDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_preview) {
        return;
    }
    // The entity has to be committed before DropPlacing releases the helper that holds it.
    Guarded(L"placing the text", [&] {
        m_preview->CommitToDatabase();
        DropPlacing();
    });
    // Reached after success and failure alike; after a failure Guarded has already ended the
    // placing and this only hides the prompt once more.
    EndPlacing();
    handled = 1;
}
