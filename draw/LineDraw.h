// The line tools: the straight line (a run of segments, one line entity each), the perpendicular line
// (segments along the screen's axes, their length typeable) and the single and double arrow (one
// lightweight polyline whose end segments are drawn as filled arrowheads through the vertex widths).
#pragma once

#include <memory>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/ShapeEntityHelpers.h"

class CDLineDraw : public CDrawToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDLineDraw);
    CDLineDraw() = default;
    ~CDLineDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_endInput || m_lengthInput || m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    // Commits the run as the settings say and drops it; false when the commit failed (the figure stays).
    bool EndDrawing();
    // EndDrawing, then the first point again.
    void Finish();

    CLineEntityHelper* GetPreview() const { return m_preview.get(); }
    CEndPointHelper* GetEndInput() const { return m_endInput.get(); }
    CLengthHelper* GetLengthInput() const { return m_lengthInput.get(); }

protected:
    void StartWith(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
                   const std::wstring& startPrompt);
    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;
    bool Continuous() const;
    // The input for the point after from; first: the labels and prompt of the second point.
    virtual void MakeNextInput(const OdGePoint3d& from, bool first);
    // The point a further click or move stands for, feeding the next-point input.
    virtual OdGePoint3d NextPoint();
    virtual std::wstring LaterPrompt() const;
    virtual std::wstring SecondPrompt() const;
    void DropInputs();
    void MakePreview(const OdGePoint3d& first);
    void StepBack();

    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CLengthHelper> m_lengthInput;
    std::shared_ptr<CLineEntityHelper> m_preview;
};

class CDPerpLineDraw : public CDLineDraw {
public:
    ODRX_DECLARE_MEMBERS(CDPerpLineDraw);
    CDPerpLineDraw() = default;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub);
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    // The cursor pulled onto the screen axis through the input's start that it is nearer to (a tie goes
    // to the horizontal), fed to the length input; answers the point the input stands for.
    OdGePoint3d GetAxisPoint(POINT screen, const OdGePoint3d& world);

protected:
    void OnSettingChanged(int id) override;
    void MakeNextInput(const OdGePoint3d& from, bool first) override;
    OdGePoint3d NextPoint() override;
    std::wstring LaterPrompt() const override;
    std::wstring SecondPrompt() const override;
};

class CDArrowheadLineDraw : public CDrawToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDArrowheadLineDraw);
    CDArrowheadLineDraw() = default;
    ~CDArrowheadLineDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
               std::shared_ptr<CMeasureNormalParamMge> hub);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_endInput || m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    // Rebuilds the polyline from the points taken and the current point.
    void BuildPreview(const OdGePoint3d& current, bool show);
    bool EndDrawing();
    void Finish();

    CPolylineEntityHelper* GetPreview() const { return m_preview.get(); }
    const std::vector<OdGePoint3d>& GetPoints() const { return m_points; }
    CEndPointHelper* GetEndInput() const { return m_endInput.get(); }
    // The arrowhead size in drawing units (the hub's).
    double ArrowheadSize() const;

protected:
    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

private:
    void MakeNextInput(const OdGePoint3d& from);
    void MakePreview();
    void AddVertex(const OdGePoint3d& p, double bulge, double startWidth, double endWidth);

    std::wstring m_title;
    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CPolylineEntityHelper> m_preview;
    std::vector<OdGePoint3d> m_points;
    unsigned m_vertexCount = 0;
};

// Registration of the line tool classes in the kit's class registry.
void RegisterLineToolClasses();
void UnregisterLineToolClasses();
