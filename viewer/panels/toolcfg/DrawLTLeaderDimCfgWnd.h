// The construction-note leader's settings window: the note in one multi-line edit with the leader text
// row, line and text colour, where the note sits and whether the leader starts with a circle point.
#pragma once

#include "viewer/panels/toolcfg/LeaderCfgWndBase.h"

class CDELTLeaderDimensionData;

class CDrawLTLeaderDimCfgWnd : public CLeaderCfgWndBase {
public:
    CDrawLTLeaderDimCfgWnd() : CLeaderCfgWndBase(IID_CDrawLTLeaderDimCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawLTLeaderDimCfgWnd_Cls"; }

    static CDrawLTLeaderDimCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                        std::shared_ptr<CVisualizeDevice> device,
                                        std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                        std::shared_ptr<CMeasureNormalParamMge> hub,
                                        std::shared_ptr<CDELTLeaderDimensionData> record);
    static void Close() { TToolCfgWndInstance<CDrawLTLeaderDimCfgWnd>::Close(); }
    static CDrawLTLeaderDimCfgWnd* Current() {
        return TToolCfgWndInstance<CDrawLTLeaderDimCfgWnd>::Current();
    }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawLTLeaderDimCfgWnd>::Handle(); }
    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }

    const std::shared_ptr<CDELTLeaderDimensionData>& GetLeaderRecord() const { return m_leader; }
    CXEdit* GetNoteEdit() const { return m_note.p; }
    CXCheckBox* GetLineStartCheck() const { return m_lineStart.p; }
    CXCheckBox* GetLineEndMidCheck() const { return m_lineEndMid.p; }
    CXCheckBox* GetCirclePointCheck() const { return m_circlePoint.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawltleaderdimcfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawLTLeaderDimCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;
    bool StoreEditText(CXEdit* edit) override;
    bool JoinsLinesInFormatCodes() const override { return true; }

private:
    void ShowRecord();

    std::shared_ptr<CDELTLeaderDimensionData> m_leader;
    XPtr<CXFrame> m_textPanel;
    XPtr<CXEdit> m_note;
    XPtr<CXCheckBox> m_lineEndMid, m_lineStart, m_circlePoint;
};
