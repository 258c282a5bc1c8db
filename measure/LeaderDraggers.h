// The three leader annotations: the arrow leader (texts above and below a landing), the multi-leader
// (the same texts with several arrows and an optional fixed leader angle) and the construction-note
// leader (a note of several lines, with an optional dot at its start). A click gives the arrow point, a
// second click the landing; the multi-leader then takes further arrow points until Enter or a right
// click. Each tool keeps one settings copy of its record for the whole process, opens its settings
// window through the view while it runs, and follows the window's changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/ToolParamsForCfg.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/MeasureFigure.h"

// What a leader annotation shows, whichever tool draws it.
struct TLeaderLook {
    std::vector<std::wstring> upperLines;  // above the landing, top line first
    std::vector<std::wstring> lowerLines;  // below the landing
    int textAlign = 0;                     // 0 left, 1 centre, 2 right along the landing
    int headShape = 0;                     // 0 arrow, 1 dot, 2 cross, 3 none
};

// The parts of a leader annotation: a line from each arrow point to the landing's start, the heads, the
// landing (toward the side away from the first arrow) and the texts.
std::vector<OdDbEntityPtr> LeaderParts(OdDbDatabase* db, const std::vector<OdGePoint3d>& arrows,
                                       const OdGePoint3d& elbow, const TLeaderLook& look, double textHeight,
                                       double headSize);

// The process-wide settings copies, made on first use.
std::shared_ptr<CDELeaderDimDataForCfg> LeaderDimSettings();
std::shared_ptr<CDEMLeaderDimDataForCfg> MLeaderDimSettings();
std::shared_ptr<CDELTLeaderDimDataForCfg> LTLeaderDimSettings();

class CCstmLeaderDraggerBase : public CDimensionDraggerBase {
public:
    ~CCstmLeaderDraggerBase() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_arrows.empty() ? 0 : 1; }
    void Cancel(int& handled) override;

    CMeasureFigure* GetPreview() const { return m_preview.get(); }
    OdDbObjectId GetLastCommitted() const { return m_lastCommitted; }
    // What the annotation in progress shows now.
    virtual TLeaderLook CurrentLook() const = 0;

protected:
    virtual int ToolId() const = 0;
    virtual const wchar_t* Title() const = 0;
    // Opens the tool's settings window through the view.
    virtual CadSideWindowPtr OpenSettingsWindow(ICadViewWndBase* wnd) = 0;
    // Takes the values of the settings copy for a new annotation.
    virtual void TakeSettings() = 0;
    virtual bool TakesSeveralArrows() const { return false; }
    // The landing's start for the cursor (the multi-leader keeps its fixed angle).
    virtual OdGePoint3d ElbowFor(const OdGePoint3d& cursor) const { return cursor; }
    void OnSettingChanged(int id) override;
    // Redraws the annotation in progress after a change of its values.
    void RefreshPreview();

    std::vector<OdGePoint3d> m_arrows;
    OdGePoint3d m_elbow;
    bool m_elbowFixed = false;

private:
    void Drop();
    void Commit();
    void ShowPreview();

    std::shared_ptr<CMeasureFigure> m_preview;
    OdDbObjectId m_lastCommitted;
};

// The arrow leader (tool 123).
class CDrawCstmLeaderDimDragger : public CCstmLeaderDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDrawCstmLeaderDimDragger);
    CDrawCstmLeaderDimDragger();
    TLeaderLook CurrentLook() const override;
    // The settings window's change: code 0 upper text, 1 lower text, 2 text alignment, 3 head shape.
    void OnCfgChanged(int code, const std::shared_ptr<CDELeaderDimensionData>& record);
    const CDELeaderDimensionData& GetCurrent() const { return m_current; }
    const std::shared_ptr<CDELeaderDimDataForCfg>& GetSettings() const { return m_settings; }

protected:
    int ToolId() const override { return 123; }
    const wchar_t* Title() const override { return L"箭头标注"; }
    CadSideWindowPtr OpenSettingsWindow(ICadViewWndBase* wnd) override;
    void TakeSettings() override;

private:
    std::shared_ptr<CDELeaderDimDataForCfg> m_settings;
    CDELeaderDimensionData m_current;
};

// The multi-leader (tool 124).
class CDrawCstmMLeaderDimDragger : public CCstmLeaderDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDrawCstmMLeaderDimDragger);
    CDrawCstmMLeaderDimDragger();
    TLeaderLook CurrentLook() const override;
    // Code 0 upper text, 1 lower text, 2 text alignment, 3 fixed angle, 4 head shape.
    void OnCfgChanged(int code, const std::shared_ptr<CDEMLeaderDimensionData>& record);
    const CDEMLeaderDimensionData& GetCurrent() const { return m_current; }
    const std::shared_ptr<CDEMLeaderDimDataForCfg>& GetSettings() const { return m_settings; }

protected:
    int ToolId() const override { return 124; }
    const wchar_t* Title() const override { return L"多重引线"; }
    CadSideWindowPtr OpenSettingsWindow(ICadViewWndBase* wnd) override;
    void TakeSettings() override;
    bool TakesSeveralArrows() const override { return true; }
    OdGePoint3d ElbowFor(const OdGePoint3d& cursor) const override;

private:
    std::shared_ptr<CDEMLeaderDimDataForCfg> m_settings;
    CDEMLeaderDimensionData m_current;
};

// The construction-note leader (tool 125).
class CDrawCstmLTLeaderDimDragger : public CCstmLeaderDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDrawCstmLTLeaderDimDragger);
    CDrawCstmLTLeaderDimDragger();
    TLeaderLook CurrentLook() const override;
    // Code 0 note text, 1 text alignment, 2 circle point.
    void OnCfgChanged(int code, const std::shared_ptr<CDELTLeaderDimensionData>& record);
    const CDELTLeaderDimensionData& GetCurrent() const { return m_current; }
    const std::shared_ptr<CDELTLeaderDimDataForCfg>& GetSettings() const { return m_settings; }

protected:
    int ToolId() const override { return 125; }
    const wchar_t* Title() const override { return L"施工说明"; }
    CadSideWindowPtr OpenSettingsWindow(ICadViewWndBase* wnd) override;
    void TakeSettings() override;

private:
    std::shared_ptr<CDELTLeaderDimDataForCfg> m_settings;
    CDELTLeaderDimensionData m_current;
};
