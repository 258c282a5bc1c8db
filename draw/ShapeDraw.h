// The stage-by-stage shape tools: circles (centre and radius or diameter, two points, three points),
// arcs (three points; centre, start and end direction), the ellipse and the rectangle. Each takes its
// points one stage at a time, shows the figure while the cursor moves, commits it as one recorded
// change and starts over; Esc and the right button end the tool without committing a half-made figure.
#pragma once

#include <memory>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/ShapeEntityHelpers.h"
#include "edit/input/TransformHelpers.h"

class CRubberBand;

class CDShapeDrawBase : public CDrawToolBase {
public:
    ~CDShapeDrawBase() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return Preview() ? 1 : 0; }

    int GetStage() const { return m_stage; }
    const std::vector<OdGePoint3d>& GetPoints() const { return m_points; }
    virtual CEntityHelperBase* Preview() const = 0;

protected:
    virtual const wchar_t* FirstLabel() const = 0;
    virtual const wchar_t* StartPrompt() const = 0;
    // The settings window's title: the tool's name, as its prompt begins.
    std::wstring CfgTitle() const;
    // The first point was taken; the tool sets up stage 2.
    virtual void OnFirstPoint(const OdGePoint3d& p) = 0;
    virtual void OnStageMove() = 0;
    virtual void OnStageClick() = 0;
    virtual void DropPreview() = 0;
    // Enter acts as a click while an input is live; the rectangle has no keys.
    virtual bool EnterClicks() const { return true; }

    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

    void MakeEndInput(const OdGePoint3d& start, const wchar_t* polarLabel, const wchar_t* coordinateLabel,
                      const wchar_t* prompt, int stage);
    void MakeLengthInput(const OdGePoint3d& start, const wchar_t* label, const TRubberBandOption& options,
                         const wchar_t* prompt, int stage);
    // The live input follows the snapped cursor; answers its point.
    OdGePoint3d FollowEnd();
    OdGePoint3d FollowLength();
    // At a click: the typed value taken, the input follows once more and goes; answers its point.
    OdGePoint3d TakeEnd();
    OdGePoint3d TakeLength();
    // A new empty preview in the settings' colour.
    template <class THelper, class... TArgs>
    std::shared_ptr<THelper> NewPreview(TArgs&&... args) {
        auto preview = std::make_shared<THelper>(m_drawParam, std::forward<TArgs>(args)...);
        preview->Rebuild();
        if (m_settings) {
            ApplyLineSettings(*preview);
        }
        return preview;
    }
    // Shows the preview, or has the view draw it again.
    static void ShowOrRefresh(CEntityHelperBase& preview);
    // Commits the preview when valid. A rolled-back commit shows the figure again and answers false: the
    // tool stays in its last stage so that the user can finish it again.
    bool CommitPreview(bool valid);
    // Drops inputs, preview and points and waits for the first point.
    void BackToStart();

    int m_stage = 1;
    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CLengthHelper> m_lengthInput;
    std::vector<OdGePoint3d> m_points;
};

// Centre and radius (152) or centre and diameter (153): the circle stays centred on the picked centre.
class CDCircleRadiusDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDCircleRadiusDraw);
    CDCircleRadiusDraw() = default;
    ~CDCircleRadiusDraw() override { DropPreview(); }
    CEntityHelperBase* Preview() const override { return m_preview.get(); }
    CCircleEntityHelper* GetCircle() const { return m_preview.get(); }

protected:
    virtual bool Diameter() const { return false; }
    const wchar_t* FirstLabel() const override { return L"指定圆心:"; }
    const wchar_t* StartPrompt() const override { return L"圆形：点击左键指定或输入圆心，右键或Esc退出"; }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;
    // The preview set for the cursor's point; false for a zero radius.
    bool Update(const OdGePoint3d& p);

    std::shared_ptr<CCircleEntityHelper> m_preview;
};

class CDCircleDiameterDraw : public CDCircleRadiusDraw {
public:
    ODRX_DECLARE_MEMBERS(CDCircleDiameterDraw);
    CDCircleDiameterDraw() = default;

protected:
    bool Diameter() const override { return true; }
};

// The two ends of a diameter (154).
class CDCircle2PtDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDCircle2PtDraw);
    CDCircle2PtDraw() = default;
    ~CDCircle2PtDraw() override { DropPreview(); }
    CEntityHelperBase* Preview() const override { return m_preview.get(); }
    CCircleEntityHelper* GetCircle() const { return m_preview.get(); }
    int UpdateCircle(const OdGePoint3d& first, const OdGePoint3d& second, int show);

protected:
    const wchar_t* FirstLabel() const override { return L"圆直径的第一个端点:"; }
    const wchar_t* StartPrompt() const override {
        return L"圆形：点击左键指定或圆直径的第一个端点，右键或Esc退出";
    }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;

    std::shared_ptr<CCircleEntityHelper> m_preview;
};

// Three points on the circle (155); the three-point arc (150) runs the same stages.
class CDCircle3PtDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDCircle3PtDraw);
    CDCircle3PtDraw() = default;
    ~CDCircle3PtDraw() override { DropPreview(); }
    CEntityHelperBase* Preview() const override { return m_preview.get(); }
    CCircleEntityHelper* GetCircle() const { return m_preview.get(); }
    int UpdateCircle(const OdGePoint3d& third, int show);

protected:
    struct TTexts {
        const wchar_t* firstLabel;
        const wchar_t* startPrompt;
        const wchar_t* polar2;
        const wchar_t* coordinate2;
        const wchar_t* prompt2;
        const wchar_t* polar3;
        const wchar_t* coordinate3;
        const wchar_t* prompt3;
    };
    virtual const TTexts& Texts() const;
    const wchar_t* FirstLabel() const override { return Texts().firstLabel; }
    const wchar_t* StartPrompt() const override { return Texts().startPrompt; }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;
    virtual void MakeShapePreview();
    virtual int UpdateShape(const OdGePoint3d& third, int show) { return UpdateCircle(third, show); }

    std::shared_ptr<CCircleEntityHelper> m_preview;
};

class CDArc3PtDraw : public CDCircle3PtDraw {
public:
    ODRX_DECLARE_MEMBERS(CDArc3PtDraw);
    CDArc3PtDraw() = default;
    ~CDArc3PtDraw() override { DropPreview(); }
    CEntityHelperBase* Preview() const override { return m_arc.get(); }
    CArcEntityHelper* GetArc() const { return m_arc.get(); }
    int UpdateArc(const OdGePoint3d& third, int show);

protected:
    const TTexts& Texts() const override;
    void DropPreview() override;
    void MakeShapePreview() override;
    int UpdateShape(const OdGePoint3d& third, int show) override { return UpdateArc(third, show); }

    std::shared_ptr<CArcEntityHelper> m_arc;
};

struct TArcData {
    OdGePoint3d centre;
    double radius = 0;
    // The start direction about the drawing's Z axis, in [0, 2π).
    double startAngle = 0;
};

// Centre, start point and end direction (151).
class CDArcCBEDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDArcCBEDraw);
    CDArcCBEDraw() = default;
    ~CDArcCBEDraw() override;
    CEntityHelperBase* Preview() const override { return m_arc.get(); }
    CArcEntityHelper* GetArc() const { return m_arc.get(); }

    std::shared_ptr<TArcData> MakeArcData(const OdGePoint3d& centre, const OdGePoint3d& start) const;
    int UpdateArc(double endAngle, int show);
    // The end direction of the end-angle input about the drawing's Z axis; 0 without the input.
    double EndAngle() const;

protected:
    const wchar_t* FirstLabel() const override { return L"指定圆弧的圆心:"; }
    const wchar_t* StartPrompt() const override {
        return L"圆弧：点击左键指定或输入圆弧的圆心，右键或Esc退出";
    }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;
    CInputHelperBase* CurrentInput() const override;

private:
    void MakeAngleInput(const OdGePoint3d& centre, const OdGePoint3d& start);

    std::shared_ptr<CRotateEntityHelper> m_angleInput;
    std::shared_ptr<TArcData> m_arcData;
    std::shared_ptr<CArcEntityHelper> m_arc;
};

// Centre, end of the first axis and the length of the second (156).
class CDEllipseDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDEllipseDraw);
    CDEllipseDraw() = default;
    ~CDEllipseDraw() override { DropPreview(); }
    CEntityHelperBase* Preview() const override { return m_preview.get(); }
    CEllipseEntityHelper* GetEllipse() const { return m_preview.get(); }
    int UpdateEllipse(const OdGePoint3d& p, int show);

protected:
    const wchar_t* FirstLabel() const override { return L"指定椭圆圆心:"; }
    const wchar_t* StartPrompt() const override { return L"椭圆：点击左键指定或输入椭圆圆心，右键或Esc退出"; }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;

private:
    void DropBand();

    std::shared_ptr<CEllipseEntityHelper> m_preview;
    OdSmartPtr<CRubberBand> m_band;
};

// Two opposite corners, aligned with the screen (157): a closed lightweight polyline, or an open one of
// two vertices when the corners share a screen axis.
class CDRectDraw : public CDShapeDrawBase {
public:
    ODRX_DECLARE_MEMBERS(CDRectDraw);
    CDRectDraw() = default;
    ~CDRectDraw() override;
    CEntityHelperBase* Preview() const override { return m_preview.get(); }
    CPolylineEntityHelper* GetRect() const { return m_preview.get(); }
    int UpdateRect(const OdGePoint3d& c1, const OdGePoint3d& c2);

protected:
    const wchar_t* FirstLabel() const override { return L"矩形第一个角点:"; }
    const wchar_t* StartPrompt() const override {
        return L"矩形：点击左键指定或输入矩形第一个角点，右键或Esc退出";
    }
    bool EnterClicks() const override { return false; }
    void OnFirstPoint(const OdGePoint3d& p) override;
    void OnStageMove() override;
    void OnStageClick() override;
    void DropPreview() override;
    CInputHelperBase* CurrentInput() const override;

private:
    OdGePoint3d FollowSize();

    std::shared_ptr<CRectSizeHelper> m_sizeInput;
    std::shared_ptr<CPolylineEntityHelper> m_preview;
};

void RegisterShapeToolClasses();
void UnregisterShapeToolClasses();
