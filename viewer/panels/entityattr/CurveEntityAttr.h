// Lines, arcs, splines, circles, ellipses and lightweight polylines: their lengths and areas as
// statistics over the selection, the radius of circles and the global width of polylines as edits.
// The managers watch their entities through the program's object reactor, so a grip stretch elsewhere
// reaches the panel as a changed length or area.
#pragma once

#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

class OdDbCurve;

// The distance along the curve at its end parameter, and its area; 0 where the kit gives nothing.
double EntityAttrCurveLength(const OdDbCurve* curve);
double EntityAttrCurveArea(const OdDbCurve* curve);

// A record with a length (and an area) read from its curve.
class CCurveEntityAttrBase : public CEntityAttrBase {
public:
    CCurveEntityAttrBase(const OdDbEntity* entity, EntityAttrEventCallback callback, bool withArea);
    double GetLength() const { return m_length; }
    double GetArea() const { return m_area; }
    // Reads length and area again; tells which of them moved by more than the tolerance.
    void Refresh(bool& lengthChanged, bool& areaChanged);

protected:
    double m_length = 0;
    double m_area = 0;
    bool m_withArea = false;
};

class CLineEntityAttr : public CCurveEntityAttrBase {
public:
    CLineEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CCurveEntityAttrBase(e, std::move(cb), false) {}
};
class CArcEntityAttr : public CCurveEntityAttrBase {
public:
    CArcEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CCurveEntityAttrBase(e, std::move(cb), false) {}
    double GetArcLength() const { return m_length; }
};
class CSplineEntityAttr : public CCurveEntityAttrBase {
public:
    CSplineEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CCurveEntityAttrBase(e, std::move(cb), false) {}
};
class CEllipseEntityAttr : public CCurveEntityAttrBase {
public:
    CEllipseEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CCurveEntityAttrBase(e, std::move(cb), true) {}
};

class CCircleEntityAttr : public CCurveEntityAttrBase {
public:
    CCircleEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb);
    double GetPerimeter() const { return m_length; }
    double GetRadius() const { return m_radius; }
    // A radius of 0 or less is refused here: nothing is written and the record keeps the circle's radius.
    void SetRadius(double radius);
    void Refresh(bool& perimeterChanged, bool& areaChanged, bool& radiusChanged);

protected:
    void ReadOwnFrom(const OdDbEntity* entity) override;
    double m_radius = 0;
};

class CPolylineEntityAttr : public CCurveEntityAttrBase {
public:
    CPolylineEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb);
    double GetGlobalWidth() const { return m_globalWidth; }
    void SetGlobalWidth(double width);

protected:
    void ReadOwnFrom(const OdDbEntity* entity) override;
    double m_globalWidth = 0;
};

// The line, arc, spline and ellipse managers differ only in their record, kit class, title and fields.
template <class Record>
class CCurveEntAttrMgeBase : public CTypedEntAttrMge<Record> {
public:
    CCurveEntAttrMgeBase() : CTypedEntAttrMge<Record>(true) {}
    void GetLengths(std::vector<double>& list) { this->Sum(list, &Record::GetLength); }
    void GetAreas(std::vector<double>& list) { this->Sum(list, &Record::GetArea); }

protected:
    // Sends EntReactorChanged for the field of this manager's type.
    void ReportChanged(const wchar_t* field);
    virtual const wchar_t* TypeTitle() const = 0;
};

class CLineEntAttrMge : public CCurveEntAttrMgeBase<CLineEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

protected:
    const wchar_t* TypeTitle() const override { return L"直线"; }
};

class CArcEntAttrMge : public CCurveEntAttrMgeBase<CArcEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetArcLengths(std::vector<double>& list) { Sum(list, &CArcEntityAttr::GetArcLength); }

protected:
    const wchar_t* TypeTitle() const override { return L"圆弧"; }
};

class CSplineEntAttrMge : public CCurveEntAttrMgeBase<CSplineEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

protected:
    const wchar_t* TypeTitle() const override { return L"样条线"; }
};

class CEllipseEntAttrMge : public CCurveEntAttrMgeBase<CEllipseEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

protected:
    const wchar_t* TypeTitle() const override { return L"椭圆"; }
};

class CCircleEntAttrMge : public CCurveEntAttrMgeBase<CCircleEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetPerimeters(std::vector<double>& list) { Sum(list, &CCircleEntityAttr::GetPerimeter); }
    void GetRadii(std::vector<double>& list) { Distinct(list, &CCircleEntityAttr::GetRadius); }
    void SetRadius(double radius);

protected:
    const wchar_t* TypeTitle() const override { return L"圆"; }
};

class CPolylineEntAttrMge : public CCurveEntAttrMgeBase<CPolylineEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetGlobalWidths(std::vector<double>& list) { Distinct(list, &CPolylineEntityAttr::GetGlobalWidth); }
    void SetGlobalWidth(double width);

protected:
    const wchar_t* TypeTitle() const override { return L"多段线"; }
};
