// Dimensions by kind: colours, text size, arrow size and text rotation, each edit written as the
// dimension's own overrides (its style never changes) with its picture rebuilt; aligned, rotated and
// arc-length dimensions also total what they measure and follow grip edits through the object reactor.
#pragma once

#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

class OdDbDimension;

class CDimensionEntityAttrBase : public CEntityAttrBase {
public:
    CDimensionEntityAttrBase(const OdDbDimension* dimension, EntityAttrEventCallback callback);

    const OdCmColor& GetDimColor() const { return m_dimColor; }
    const OdCmColor& GetTextColor() const { return m_textColor; }
    double GetTextSize() const { return m_textSize; }
    double GetArrowSize() const { return m_arrowSize; }
    double GetTextRotation() const { return m_textRotation; }

    // Also the extension lines and the dimension's own colour.
    void SetDimColor(const OdCmColor& color);
    void SetTextColor(const OdCmColor& color);
    // Also the text gap, the extension beyond the dimension line and the extension offset.
    void SetTextSize(double size);
    void SetArrowSize(double size);
    void SetTextRotation(double degrees);

protected:
    void ReadOwnFrom(const OdDbEntity* entity) override;
    // The writes and the picture rebuilt in one undo step and one transaction.
    void WriteDimension(const std::function<void(OdDbDimension*)>& apply, int updatedValue);

    OdCmColor m_dimColor;
    OdCmColor m_textColor;
    double m_textSize = 0;
    double m_arrowSize = 0;
    double m_textRotation = 0;
};

// A dimension whose stored measurement the panel totals.
class CMeasuredDimEntityAttr : public CDimensionEntityAttrBase {
public:
    CMeasuredDimEntityAttr(const OdDbDimension* dimension, EntityAttrEventCallback callback);
    double GetMeasurement() const { return m_measurement; }
    // Reads the measurement again; true when it moved by more than the tolerance.
    bool Refresh(const OdDbDimension* dimension);

protected:
    double m_measurement = 0;
};

class CAlignedDimEntAttr : public CMeasuredDimEntityAttr {
public:
    using CMeasuredDimEntityAttr::CMeasuredDimEntityAttr;
};
class CRotatedDimEntAttr : public CMeasuredDimEntityAttr {
public:
    using CMeasuredDimEntityAttr::CMeasuredDimEntityAttr;
};
class CArcLenDimEntAttr : public CMeasuredDimEntityAttr {
public:
    using CMeasuredDimEntityAttr::CMeasuredDimEntityAttr;
};

class CDimEntAttrMgeBase : public CTypedEntAttrMge<CDimensionEntityAttrBase> {
public:
    explicit CDimEntAttrMgeBase(bool watchReactor = false) : CTypedEntAttrMge(watchReactor) {}

    std::shared_ptr<CEntityAttrBase> CreateEntityAttr(OdDbEntityPtr entity,
                                                      std::shared_ptr<CCustomEntityTypeBase> custom) override;
    void OnEntityRemoved(OdDbObjectId id) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    virtual std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension);
    virtual void RemoveDimAttr(OdDbObjectId id) { (void)id; }

    void GetDimColors(std::vector<OdCmColor>& list);
    void GetTextColors(std::vector<OdCmColor>& list);
    void GetTextSizes(std::vector<double>& list) { Distinct(list, &CDimensionEntityAttrBase::GetTextSize); }
    void GetArrowSizes(std::vector<double>& list) { Distinct(list, &CDimensionEntityAttrBase::GetArrowSize); }
    void GetTextRotations(std::vector<double>& list) {
        Distinct(list, &CDimensionEntityAttrBase::GetTextRotation);
    }
    void SetDimColor(const OdCmColor& color);
    void SetTextColor(const OdCmColor& color);
    void SetTextSize(double size);
    void SetArrowSize(double size);
    void SetTextRotation(double degrees);

protected:
    virtual CString TypeTitle() const { return L"标注"; }
};

// The three kinds that total their measurements.
template <class Record, class KitClass>
class CMeasuredDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    CMeasuredDimEntAttrMge() : CDimEntAttrMgeBase(true) {}
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;
    void RemoveDimAttr(OdDbObjectId id) override;
    void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    // One value: the total of the positive measurements (0 for none).
    void GetMeasuredLengths(std::vector<double>& list);
    const std::vector<std::shared_ptr<Record>>& KindRecords() const { return m_kind; }

protected:
    virtual const wchar_t* StatTitle() const { return L"测量长度"; }
    std::vector<std::shared_ptr<Record>> m_kind;
};

class OdDbAlignedDimension;
class OdDbRotatedDimension;
class OdDbArcDimension;

class CAlignedDimEntAttrMge : public CMeasuredDimEntAttrMge<CAlignedDimEntAttr, OdDbAlignedDimension> {
public:
    NP_ENT_ATTR_MGE_CREATE

protected:
    CString TypeTitle() const override { return L"对齐长度标注"; }
};

class CRotatedDimEntAttrMge : public CMeasuredDimEntAttrMge<CRotatedDimEntAttr, OdDbRotatedDimension> {
public:
    NP_ENT_ATTR_MGE_CREATE

protected:
    CString TypeTitle() const override { return L"线性长度标注"; }
};

class CArcLenDimEntAttrMge : public CMeasuredDimEntAttrMge<CArcLenDimEntAttr, OdDbArcDimension> {
public:
    NP_ENT_ATTR_MGE_CREATE

protected:
    CString TypeTitle() const override { return L"弧长标注"; }
    const wchar_t* StatTitle() const override { return L"测量弧长"; }
};

// Kinds without statistics, not watched: records of the plain dimension record.
class C2LineAngularDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;

protected:
    CString TypeTitle() const override { return L"两线间角度标注"; }
};

class C3PointAngularDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;

protected:
    CString TypeTitle() const override { return L"三点间角度标注"; }
};

class CDiametricDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;

protected:
    CString TypeTitle() const override { return L"直径标注"; }
};

// Radius dimensions, the jogged ones of large arcs among them.
class CRadialDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    static std::shared_ptr<CEntityAttrMgeBase> CreateForLarge(OdDbEntityPtr entity,
                                                              std::shared_ptr<CCustomEntityTypeBase> custom,
                                                              EntityAttrEventCallback callback);
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;

protected:
    CString TypeTitle() const override { return L"半径标注"; }
};

// Any other dimension: one entry per class, titled after its first dimension's class.
class COtherDimEntAttrMge : public CDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CDimensionEntityAttrBase> CreateDimAttr(const OdDbDimension* dimension) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
};
