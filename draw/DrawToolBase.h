// What the point-by-point markup tools share: the start (cursor, snap context, settings window, first
// point input, prompt, settings listener), the input they are fed, the prompt bar, the redraw after
// their own changes and the teardown. A tool stays active and starts its next figure after every
// commit until the editor lets it go; letting go commits nothing half drawn.
#pragma once

#include <memory>
#include <string>

#include "draw/EntityHelperBase.h"
#include "draw/ToolParams.h"
#include "edit/input/InputHelpers.h"
#include "view/CadViewWndBase.h"
#include "view/tools/QZDraggerBase.h"

class CMeasureNormalParamMge;

class CDrawToolBase : public CQZDraggerBase {
public:
    ~CDrawToolBase() override;

    void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    CCoordinateSelHelper* GetFirstInput() const { return m_firstInput.get(); }
    const std::shared_ptr<CDELineBaseParam>& GetSettingsCopy() const { return m_settings; }
    const std::wstring& GetPrompt() const { return m_prompt; }

protected:
    // Start steps in their order: the record, the cross cursor, the snap context, the settings copy
    // (made by the caller), the first point input and the prompt, then the listener.
    void StartCommon(const TQZDraggerStartArgs& args, std::shared_ptr<CDELineBaseParam> settings,
                     const std::wstring& firstLabel, const std::wstring& startPrompt);
    virtual void OnSettingChanged(int id) = 0;

    OdGePoint3d SnappedPoint() const;
    POINT ScreenPos() const;
    void SetPrompt(const std::wstring& text);
    // A new first-point input at the cursor and the start prompt.
    void RestartFirstPoint();
    // The point of the first-point input at a click (typed where the user typed); the input goes.
    OdGePoint3d TakeFirstPoint(LPARAM lParam);
    // The tool's own redraw: the grid follows, the view repaints.
    void Redraw();
    static bool CtrlHeld();
    // Restyles a preview for a colour, linetype, lineweight or linetype scale change (ids 18 to 21) from
    // the settings copy; false for the other ids.
    bool ApplyLineSetting(CEntityHelperBase& preview, int id);
    // A new preview takes all four line settings: the kit's defaults give it only the current layer and
    // linetype.
    void ApplyLineSettings(CEntityHelperBase& preview);
    // The input helper whose window the mouse-leave hides; the first-point input by default.
    virtual CInputHelperBase* CurrentInput() const { return m_firstInput.get(); }

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::shared_ptr<CDELineBaseParam> m_settings;
    CadSideWindowPtr m_settingsWnd;
    std::shared_ptr<CCoordinateSelHelper> m_firstInput;
    std::wstring m_firstLabel;
    std::wstring m_startPrompt;
    std::wstring m_prompt;
    bool m_subscribed = false;
};

// The options the straight and arrow lines give their bands, and the perpendicular line's.
TRubberBandOption StraightLineBandOptions();
TRubberBandOption PerpLineBandOptions();
