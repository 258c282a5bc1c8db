// Editing texts already in the drawing: single-line texts and attributes, multi-line texts and the
// texts of dimensions. An edit compares the text's values before and after the text window and writes
// only what changed, as one undo step inside one kit transaction.
#pragma once

#include <memory>
#include <string>

#include "draw/ToolParams.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/db/ResBuf.h"
#include "kithost/CadTextStyleCacheMge.h"
#include "view/SnapManager.h"
#include "view/TextCfgResult.h"
#include "view/tools/QZDraggerBase.h"

// The contents without any width code ("\W<number>;").
std::wstring RemoveWidthCodes(const std::wstring& contents);
// Drops the first font code ("\f", else "\F") when it ends before the first visible character.
void RemoveLeadingFontCode(OdDbMText* mtext);
// Drops the first colour code ("\C", else "\c") when it ends before the first visible character.
void RemoveLeadingColorCode(OdDbMText* mtext);
// Equal colours, or both by layer, by block, foreground or none whichever way they are written.
bool IsSameColor(const OdCmColor& a, const OdCmColor& b);
// The DIMTXT override that shows a text height under a DIMSCALE: a scale that is 0 or not a finite
// number leaves the height unscaled.
double DimTextHeightForScale(double height, double dimscale);

// The records of texts as the text windows show them.
std::shared_ptr<CDESingleTextData> ReadSingleTextData(const OdDbText* text);
std::shared_ptr<CDEMulLineTextData> ReadMulLineTextData(const OdDbMText* mtext);

// Writes what changed between the records; true when the entity was written. A kit error rolls the
// change back, is logged and answers false.
bool ApplyTextEdit(OdDbText* text, std::shared_ptr<CDESingleTextData> before,
                   std::shared_ptr<CDESingleTextData> after, std::shared_ptr<CCadTextStyleCacheMge> styles);
// An edit form that left a text's characters and colours as it read them: the record after it keeps
// the text's own contents and colour, so that what the form cannot show (heights and fonts of parts)
// is not rebuilt away.
void KeepContentsShownAsRead(const TQZTextCfgResult& answer, const CDEMulLineTextData& before,
                             CDEMulLineTextData& after);
bool ApplyMTextEdit(OdDbMText* mtext, std::shared_ptr<CDEMulLineTextData> before,
                    std::shared_ptr<CDEMulLineTextData> after, std::shared_ptr<CCadTextStyleCacheMge> styles);
// Sets one dimension style override (DXF group code and its value) on the dimension.
void SetDimensionOverride(OdDbDimension* dimension, std::int16_t dxfCode, OdResBufPtr value);
// The dimension's text, height (DIMTXT) and colour (DIMCLRT, as an index): the number the user left
// stands as "<>" so the dimension keeps measuring. Spacing, attachment and style are not written.
bool ApplyDimensionTextEdit(OdDbDimension* dimension, std::shared_ptr<CDEMulLineTextData> before,
                            std::shared_ptr<CDEMulLineTextData> after);

// The text modification tool: the text under the cursor lights up; a click opens its text window
// (after the click's message, on a 1 ms timer) and writes what the user changed. It stays until left.
class CDTextModify : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDTextModify);
    CDTextModify() = default;
    ~CDTextModify() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void Cancel(int& handled) override;
    // The timer's work: the window for the picked text, then the change.
    void EditPickedText();

    CQZSMSnapEntry* GetPick() const { return m_pick.get(); }
    bool IsEditPending() const { return m_timer != 0; }
    const std::wstring& GetPrompt() const { return m_prompt; }

private:
    ICadViewWndBase* ViewWnd() const;
    void DropPick();
    void StopTimer();

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CQZSMSnapEntry> m_pick;
    UINT_PTR m_timer = 0;
    bool m_started = false;
    std::wstring m_prompt;
};

void RegisterTextModifyToolClass();
