// The text tools: the single-line text (numbered texts one click after another when numbering is on,
// also on the dimension measure layer) and the multi-line text. Both ask for the text in their modal
// window first; then the finished text follows the raw cursor, centred on it, until a click places it.
#pragma once

#include <memory>
#include <string>

#include "draw/EntityHelperBase.h"
#include "draw/ToolParams.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeMatrix3d.h"
#include "view/tools/QZDraggerBase.h"

struct TQZTextCfgResult;
class CViewInteractivityMode;
class ICadViewWndBase;

// The records of the tools from what the text windows answered.
std::shared_ptr<CDESingleTextData> SingleTextDataFromCfg(const TQZTextCfgResult& result);
std::shared_ptr<CDEMulLineTextData> MulLineTextDataFromCfg(const TQZTextCfgResult& result);
// The string of the index-th single-line text: the text with its number before or after it.
std::wstring NumberedText(const CDESingleTextData& data, int sequenceIndex);

class CTextEntityHelper : public CEntityHelperBase {
public:
    CTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CDESingleTextData> data,
                      int sequenceIndex, OdDbObjectId layer, int viewCheck);
    // Moves the text so that the centre of its box lies on the point.
    void SetPosition(const OdGePoint3d& point);
    OdDbText* GetText() const { return m_text.get(); }

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override { m_text = OdDbTextPtr(); }
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;

private:
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::shared_ptr<CDESingleTextData> m_data;
    int m_sequenceIndex;
    OdDbObjectId m_layer;
    OdDbTextPtr m_text;
    std::shared_ptr<OdGeMatrix3d> m_offset;
};

std::shared_ptr<CTextEntityHelper> MakeTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                                        std::shared_ptr<CDESingleTextData> data,
                                                        int sequenceIndex, OdDbObjectId layer, int markup);

class CMTextEntityHelper : public CEntityHelperBase {
public:
    CMTextEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CDEMulLineTextData> data,
                       OdDbObjectId layer);
    // Moves the MText so that the middle of its box lies on the point.
    void SetPosition(const OdGePoint3d& point);
    OdDbMText* GetMText() const { return m_mtext.get(); }

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override { m_mtext = OdDbMTextPtr(); }
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;

private:
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::shared_ptr<CDEMulLineTextData> m_data;
    OdDbObjectId m_layer;
    OdDbMTextPtr m_mtext;
    std::shared_ptr<OdGeMatrix3d> m_offset;
};

// The part of the text tools both share: the cursor's raw world point, the prompt, the teardown, and
// a kit error in the preview ending the placing with a message instead of reaching the message loop.
class CDTextDrawBase : public CQZDraggerBase {
public:
    ~CDTextDrawBase() override;
    int IsBusy() override { return Placing() ? 1 : 0; }
    int IsFinished() override { return Placing() ? 0 : 1; }
    const std::wstring& GetPrompt() const { return m_prompt; }

protected:
    virtual bool Placing() const = 0;
    // Drops what is being placed without committing it.
    virtual void DropPlacing() = 0;
    OdGePoint3d CursorPoint() const;
    void BeginPlacing(const std::wstring& prompt);
    void EndPlacing();
    // Runs a step that builds or moves the preview; a kit error drops the placing, is logged and told.
    template <class Fn>
    bool Guarded(const wchar_t* what, Fn&& step);
    ICadViewWndBase* ViewWnd() const;

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::wstring m_prompt;
    bool m_snapPushed = false;
};

class CDSingleTextDraw : public CDTextDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDSingleTextDraw);
    CDSingleTextDraw() = default;
    ~CDSingleTextDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    bool Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param, OdDbObjectId layer);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    // What is being placed: the record, its layer, the number of texts placed so far and the preview.
    struct TSTDTextContext {
        TSTDTextContext(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CDESingleTextData> data,
                        OdDbObjectId layer, const OdGePoint3d& point, int markup);
        ~TSTDTextContext();
        // Places the preview; with numbering the next one follows where this one was.
        void CommitLine();
        void MakePreview();

        std::unique_ptr<CViewInteractivityMode> interactivity;
        std::shared_ptr<TQZDraggerDrawParam> drawParam;
        std::shared_ptr<CDESingleTextData> data;
        OdDbObjectId layer;
        int markup = 1;
        int sequenceIndex = 0;
        std::shared_ptr<CTextEntityHelper> preview;
        OdGePoint3d insertionPoint;
    };
    TSTDTextContext* GetContext() const { return m_context.get(); }

protected:
    bool Placing() const override { return m_context != nullptr; }
    void DropPlacing() override { m_context.reset(); }

private:
    std::unique_ptr<TSTDTextContext> m_context;
};

class CDMulLineTextDraw : public CDTextDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDMulLineTextDraw);
    CDMulLineTextDraw() = default;
    ~CDMulLineTextDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    bool Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    CMTextEntityHelper* GetPreview() const { return m_preview.get(); }

protected:
    bool Placing() const override { return m_preview != nullptr; }
    void DropPlacing() override;

private:
    std::shared_ptr<CMTextEntityHelper> m_preview;
};

void RegisterTextToolClasses();
void UnregisterTextToolClasses();
