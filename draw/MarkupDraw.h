// The markup tools without typed input: revision clouds (free, rectangular, circular), the free-hand line
// and the rectangle and ellipse markups with their optional fill. Their figures follow the cursor and are
// committed by a click (the free-hand line: by releasing the button); the right button and Esc end the
// tool and drop a figure in progress.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/ShapeEntityHelpers.h"

// What the markup tools share: a start without the first-point popup, and the markups shown first when
// the tool draws on the dimension layer.
class CDMarkupToolBase : public CDrawToolBase {
protected:
    void StartPlain(const TQZDraggerStartArgs& args, std::shared_ptr<CDELineBaseParam> settings,
                    const std::wstring& prompt, bool markup);
    CInputHelperBase* CurrentInput() const override { return nullptr; }
    // The dimension layer of the drawing (found or made), else the current layer.
    OdDbObjectId DimensionLayer() const;
};

// The scallops of one cloud; each mode keeps its own points and preview.
class CCloudLineHelperBase {
public:
    CCloudLineHelperBase(std::shared_ptr<TQZDraggerDrawParam> param, OdDbObjectId layer,
                         std::shared_ptr<CMeasureNormalParamMge> hub, int markup);
    virtual ~CCloudLineHelperBase();

    virtual void OnArcLengthChanged() { Update(); }
    virtual void Update() = 0;
    // The first-stage prompt of the mode and the one after the first point.
    virtual const wchar_t* StartPrompt() const = 0;
    virtual const wchar_t* ShapingPrompt() const = 0;

    void SetFirstPoint(const OdGePoint2d& p) { m_first = p; }
    void SetCursorPoint(const OdGePoint2d& p);
    bool HasFirstPoint() const { return m_first.has_value(); }
    CPolylineEntityHelper* GetPreview() const { return m_preview.get(); }
    // The markup colour of the hub for the markup cloud, else the colour the tool gives.
    OdCmColor PreviewColor() const;
    void SetPlainColor(const OdCmColor& color) { m_plainColor = color; }
    // The chord of one scallop: twice the arc length over π.
    double Chord() const;

protected:
    // Replaces the preview's vertices by the points (bulge each), making and showing it the first time.
    void SetPoints(const std::vector<OdGePoint2d>& points, double bulge, bool closeNew, bool plinegen);
    void DropPreview();

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdDbObjectId m_layer;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    int m_markup;
    std::shared_ptr<CPolylineEntityHelper> m_preview;
    std::optional<OdGePoint2d> m_first;
    std::optional<OdGePoint2d> m_current;
    OdCmColor m_plainColor;
};

class CFreeCloudLineHelper : public CCloudLineHelperBase {
public:
    using CCloudLineHelperBase::CCloudLineHelperBase;
    ~CFreeCloudLineHelper() override;
    void OnArcLengthChanged() override {}
    void Update() override;
    const wchar_t* StartPrompt() const override { return L"点击左键开始绘制，ESC或右键退出"; }
    const wchar_t* ShapingPrompt() const override { return L"拖动以绘制云线，点击左键完成，ESC或右键退出"; }

private:
    OdGePoint2d m_lastSample;
    bool m_listening = false;
};

class CRectCloudLineHelper : public CCloudLineHelperBase {
public:
    using CCloudLineHelperBase::CCloudLineHelperBase;
    void Update() override;
    const wchar_t* StartPrompt() const override { return L"点击左键指定第一个角点，ESC或右键退出"; }
    const wchar_t* ShapingPrompt() const override { return L"点击左键指定另一个角点并完成，ESC或右键退出"; }
    // The scallop points of a box between two corners (world), counter-clockwise on the screen and closed
    // (the first point repeated); empty when a side is too short for one scallop.
    static std::vector<OdGePoint2d> Points(const OdGeMatrix3d& worldToEye, const OdGePoint2d& a,
                                           const OdGePoint2d& b, double chord);
};

class CCircleCloudLineHelper : public CCloudLineHelperBase {
public:
    using CCloudLineHelperBase::CCloudLineHelperBase;
    void Update() override;
    const wchar_t* StartPrompt() const override { return L"点击左键指定圆形云线的圆心，ESC或右键退出"; }
    const wchar_t* ShapingPrompt() const override {
        return L"点击左键指定圆形云线的半径并完成，ESC或右键退出";
    }
    static std::vector<OdGePoint2d> Points(const OdGePoint2d& centre, double radius, double chord);
};

// Revision clouds (121 on the current layer, 122 the markup on the dimension layer).
class CDCloudLineDraw : public CDMarkupToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDCloudLineDraw);
    CDCloudLineDraw() = default;
    ~CDCloudLineDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_helper && m_helper->HasFirstPoint() ? 1 : 0; }
    int WantsEveryMouseMove() override { return m_freeMode; }
    void Cancel(int& handled) override;

    CCloudLineHelperBase* GetHelper() const { return m_helper.get(); }
    void MakeCloudHelper();

protected:
    void OnSettingChanged(int id) override;

private:
    OdDbObjectId m_layer;
    int m_freeMode = 0;
    std::shared_ptr<CCloudLineHelperBase> m_helper;
};

// The free-hand line (127) and its markup (126): a stroke recorded while the left button is held.
class CDFreeLineDraw : public CDMarkupToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDFreeLineDraw);
    CDFreeLineDraw() = default;
    ~CDFreeLineDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_stroke ? 1 : 0; }
    int WantsEveryMouseMove() override { return 1; }
    void Cancel(int& handled) override;

    CPolylineEntityHelper* GetStroke() const { return m_stroke.get(); }

protected:
    void OnSettingChanged(int id) override;

private:
    void DropStroke();
    void AddVertex(const OdGePoint2d& p);

    OdDbObjectId m_layer;
    std::shared_ptr<CPolylineEntityHelper> m_stroke;
    OdGePoint2d m_first;
    OdGePoint2d m_last;
    bool m_listening = false;
};

// The rectangle (128) and ellipse (129) markups between two corners, with the optional fill below.
class CDDimensionRectDraw : public CDMarkupToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDDimensionRectDraw);
    CDDimensionRectDraw() = default;
    ~CDDimensionRectDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return Outline() ? 1 : 0; }
    void Cancel(int& handled) override;

    CEntityHelperBase* Outline() const;
    CHatchEntityHelper* GetFill() const { return m_fill.get(); }
    // Rebuilds outline and fill from the first corner and this one; true when there is an outline.
    virtual bool UpdateShape(const OdGePoint2d& second);

protected:
    virtual bool IsEllipse() const { return false; }
    virtual const wchar_t* FirstPrompt() const {
        return L"矩形标注：点击左键指定矩形第一个角点，右键或Esc退出";
    }
    virtual const wchar_t* SecondPrompt() const {
        return L"矩形标注：点击左键指定矩形另一个角点，右键或Esc退出";
    }
    void OnSettingChanged(int id) override;
    // The fill colour when one is set (not the no-colour method).
    std::optional<OdCmColor> FillColor() const;
    void MakeFill(const OdCmColor& color);
    bool FillHasLoop() const;
    void ShowShape(bool outlineValid);

    OdDbObjectId m_layer;
    std::shared_ptr<CPolylineEntityHelper> m_rect;
    std::shared_ptr<CEllipseEntityHelper> m_ellipse;
    std::shared_ptr<CHatchEntityHelper> m_fill;
    OdGePoint2d m_firstCorner;
    OdGePoint2d m_secondCorner;
    int m_valid = 0;
};

class CDDimensionEllipseDraw : public CDDimensionRectDraw {
public:
    ODRX_DECLARE_MEMBERS(CDDimensionEllipseDraw);
    CDDimensionEllipseDraw() = default;
    bool UpdateShape(const OdGePoint2d& second) override;

protected:
    bool IsEllipse() const override { return true; }
    const wchar_t* FirstPrompt() const override {
        return L"椭圆标注：点击左键指定椭圆外框矩形第一个角点，右键或Esc退出";
    }
    const wchar_t* SecondPrompt() const override {
        return L"椭圆标注：点击左键指定椭圆外框矩形另一个角点，右键或Esc退出";
    }
};

void RegisterMarkupToolClasses();
void UnregisterMarkupToolClasses();
