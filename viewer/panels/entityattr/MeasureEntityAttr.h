// The program's measure objects: block references whose block carries the program's record. Their
// parts are sorted once into texts, multi-line texts, dimensions and other parts; the panel edits four
// values the parts share (dimension colour, text colour, text size, text rotation) and totals what the
// records stored when the objects were measured.
#pragma once

#include "kit/db/DbBlockReference.h"
#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

// One record stands for one block reference and keeps its parts by object id, not as open objects,
// so an edit has to open each part again. The four shared values are cached copies: the getters
// return them without touching the drawing.
class CCustomDimEntAttrBase : public CEntityAttrBase {
public:
    CCustomDimEntAttrBase(const OdDbBlockReference* reference, EntityAttrEventCallback callback);

    // The four list getters hand out references into the record, so a caller must not keep one
    // longer than the record itself.
    const std::vector<OdDbObjectId>& GetOtherParts() const { return m_others; }
    const std::vector<OdDbObjectId>& GetTexts() const { return m_texts; }
    const std::vector<OdDbObjectId>& GetMTexts() const { return m_mtexts; }
    const std::vector<OdDbObjectId>& GetDimensions() const { return m_dimensions; }
    const OdCmColor& GetDimColor() const { return m_dimColor; }
    const OdCmColor& GetTextColor() const { return m_textColor; }
    double GetTextSize() const { return m_textSize; }
    double GetTextRotation() const { return m_textRotation; }

    void SetDimColor(const OdCmColor& color);
    void SetTextColor(const OdCmColor& color);
    // Single-line texts go to left/baseline first, so a new height or angle keeps their start.
    void SetTextSize(double size);
    void SetTextRotation(double degrees);

protected:
    enum class PartOpen { Entity, Text };
    // The four shared values from the parts, in their order of precedence.
    void ReadShared();
    // One edit of the parts in one undo step and one transaction; a refusal takes all of it back.
    void EditParts(const std::function<void(OdDbEntity* part, int list)>& apply, bool others, bool texts,
                   bool dimensions, PartOpen open, int updatedValue);

    // The part lists are separate because an edit picks its targets by list: EditParts takes a
    // flag for each group it may touch and tells the callback which list a part came from.
    std::vector<OdDbObjectId> m_others;
    std::vector<OdDbObjectId> m_texts;
    std::vector<OdDbObjectId> m_mtexts;
    std::vector<OdDbObjectId> m_dimensions;
    OdCmColor m_dimColor;
    OdCmColor m_textColor;
    // Size and rotation start at 0, so the getters return a defined number even when no part
    // supplies one.
    double m_textSize = 0;
    double m_textRotation = 0;
};

// Naming the type records is enough here, since the constructors take them by reference to a
// shared pointer and the managers pass them on as template arguments. Code that instantiates
// CreateCustomEntAttrMge needs the full class, because it calls TypeRecord::Cast.
class CCEMeasureCircleType;
class CCEMeasureHatchType;
class CCEMeasureAreaType;
class CCEMeasurePerimeterType;
class CCEMeasurePolylineType;
class CCEMeasureCoordinateType;

// The statistics a record copies from its object's type record when it is made.
class CMeasureCircleDEntAttr : public CCustomDimEntAttrBase {
public:
    CMeasureCircleDEntAttr(const OdDbBlockReference* r, const std::shared_ptr<CCEMeasureCircleType>& type,
                           EntityAttrEventCallback cb);
    double GetPerimeter() const { return m_perimeter; }
    double GetArea() const { return m_area; }

private:
    // A figure that is never filled in stays 0, which the manager's Total leaves out of the sum.
    double m_perimeter = 0;
    double m_area = 0;
};

// Holds the same two figures as the circle record but stays a class of its own: the manager
// template is built on the record class, and Total takes a pointer to a getter of exactly that
// class.
class CMeasureHatchDEntAttr : public CCustomDimEntAttrBase {
public:
    CMeasureHatchDEntAttr(const OdDbBlockReference* r, const std::shared_ptr<CCEMeasureHatchType>& type,
                          EntityAttrEventCallback cb);
    double GetPerimeter() const { return m_perimeter; }
    double GetArea() const { return m_area; }

private:
    double m_perimeter = 0;
    double m_area = 0;
};

class CMeasureAreaDEntAttr : public CCustomDimEntAttrBase {
public:
    CMeasureAreaDEntAttr(const OdDbBlockReference* r, const std::shared_ptr<CCEMeasureAreaType>& type,
                         EntityAttrEventCallback cb);
    double GetPerimeter() const { return m_perimeter; }
    double GetArea() const { return m_area; }

private:
    double m_perimeter = 0;
    double m_area = 0;
};

// Has no area, so its manager offers a perimeter total alone.
class CMeasurePerimeterDEntAttr : public CCustomDimEntAttrBase {
public:
    CMeasurePerimeterDEntAttr(const OdDbBlockReference* r,
                              const std::shared_ptr<CCEMeasurePerimeterType>& type,
                              EntityAttrEventCallback cb);
    double GetPerimeter() const { return m_perimeter; }

private:
    double m_perimeter = 0;
};

class CMeasurePolylineDEntAttr : public CCustomDimEntAttrBase {
public:
    CMeasurePolylineDEntAttr(const OdDbBlockReference* r, const std::shared_ptr<CCEMeasurePolylineType>& type,
                             EntityAttrEventCallback cb);
    double GetLength() const { return m_length; }

private:
    // The one figure of this kind; its manager sums it under GetLengths.
    double m_length = 0;
};

// The base of the measure and leader managers: the group "标注属性" over the records it made.
class CCstmDimEntAttrMgeBase : public CTypedEntAttrMge<CCustomDimEntAttrBase> {
public:
    std::shared_ptr<CEntityAttrBase> CreateEntityAttr(OdDbEntityPtr entity,
                                                      std::shared_ptr<CCustomEntityTypeBase> custom) override;
    void OnEntityRemoved(OdDbObjectId id) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    // The hook where a derived manager makes its own record class. A manager that also lists its
    // records by kind overrides this together with RemoveCustomAttr, so that both lists gain and
    // lose the same records.
    virtual std::shared_ptr<CCustomDimEntAttrBase> CreateCustomAttr(
        const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom);
    // Nothing to drop at this level. A manager with a second list must override it, or a removed
    // record would stay in that list and go on counting in the totals.
    virtual void RemoveCustomAttr(OdDbObjectId id) { (void)id; }

    void GetDimColors(std::vector<OdCmColor>& list);
    void GetTextColors(std::vector<OdCmColor>& list);
    // Sizes and rotations are gathered as differing values, unlike the measured figures of the
    // derived managers, which are added up into one number.
    void GetTextSizes(std::vector<double>& list) { Distinct(list, &CCustomDimEntAttrBase::GetTextSize); }
    void GetTextRotations(std::vector<double>& list) {
        Distinct(list, &CCustomDimEntAttrBase::GetTextRotation);
    }
    void SetDimColor(const OdCmColor& color);
    void SetTextColor(const OdCmColor& color);
    void SetTextSize(double size);
    void SetTextRotation(double degrees);

    // Stores the switch and nothing more; no record or group is rebuilt here, so it is set before
    // the manager is put to use.
    void SetShowTextItems(int show) { m_showTextItems = show; }

protected:
    // The general title; the managers of the single kinds below replace it with their own.
    virtual CString TypeTitle() const { return L"标注"; }
    int m_showTextItems = 1;
};

// A manager of one record kind: its cstype, type record class and record class.
template <class Record, class TypeRecord>
class CMeasureKindEntAttrMge : public CCstmDimEntAttrMgeBase {
public:
    std::shared_ptr<CCustomDimEntAttrBase> CreateCustomAttr(
        const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) override;
    void RemoveCustomAttr(OdDbObjectId id) override;
    const std::vector<std::shared_ptr<Record>>& KindRecords() const { return m_kind; }

protected:
    // Only positive values count; one value, 0 for none.
    template <class Getter>
    void Total(std::vector<double>& list, Getter get) const {
        // With records of 10, 0 and 5 the sum is 15. Records of 0 and -3 give 0, and so does a
        // manager without records.
        double total = 0;
        for (const auto& r : m_kind) {
            const double v = ((*r).*get)();
            // The test also drops a NaN, which compares false with everything and would otherwise
            // turn the whole sum into NaN.
            if (v > 0) {
                total += v;
            }
        }
        // Pushed even when nothing was added, so the field shows 0 instead of having no value. The
        // list is appended to, not cleared first.
        list.push_back(total);
    }
    // The records again, under their own class, because the getters that Total calls are not part
    // of CCustomDimEntAttrBase. Both lists share ownership, so a record lives until it has left
    // the two of them.
    std::vector<std::shared_ptr<Record>> m_kind;
};

// Makes the manager of the record's cstype (exact) for a block reference, holding it; null otherwise.
template <class Mge, class TypeRecord>
std::shared_ptr<CEntityAttrMgeBase> CreateCustomEntAttrMge(OdDbEntityPtr entity,
                                                           std::shared_ptr<CCustomEntityTypeBase> custom,
                                                           EntityAttrEventCallback callback,
                                                           const wchar_t* cstype, int showTextItems) {
    // The null test has to come first, as the other two call through the pointer. The type text
    // and the class are both checked: a matching text on a record of another class is refused as
    // well.
    if (!custom || custom->GetType() != cstype || !TypeRecord::Cast(custom)) {
        return nullptr;
    }
    // The type record alone does not prove what the entity is, so anything other than a block
    // reference ends here, before a manager is built.
    if (!entity || !entity->isKindOf(OdDbBlockReference::desc())) {
        return nullptr;
    }
    auto manager = std::make_shared<Mge>();
    // Both settings go in before AddEntity, since a record receives its callback in its
    // constructor and one made earlier would hold an empty one.
    manager->SetShowTextItems(showTextItems);
    manager->SetAttrEventCallback(std::move(callback));
    // The type record is moved away here and must not be used afterwards. If AddEntity takes
    // nothing, the new manager is dropped and the caller gets null, never an empty manager.
    return manager->AddEntity(entity->objectId(), std::move(custom)) > 0 ? manager : nullptr;
}

class CMeasureCircleDEntAttrMge
    : public CMeasureKindEntAttrMge<CMeasureCircleDEntAttr, CCEMeasureCircleType> {
public:
    NP_ENT_ATTR_MGE_CREATE
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    // The list form suits the panel's field callbacks, yet it gains exactly one entry: circles
    // with perimeters 12 and 8 give a single 20.
    void GetPerimeters(std::vector<double>& list) { Total(list, &CMeasureCircleDEntAttr::GetPerimeter); }
    void GetAreas(std::vector<double>& list) { Total(list, &CMeasureCircleDEntAttr::GetArea); }

protected:
    CString TypeTitle() const override { return L"测量圆"; }
};

// Differs from the circle manager in its record, its type record and its title; the summing is the
// same template code.
class CMeasureHatchDEntAttrMge : public CMeasureKindEntAttrMge<CMeasureHatchDEntAttr, CCEMeasureHatchType> {
public:
    NP_ENT_ATTR_MGE_CREATE
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetPerimeters(std::vector<double>& list) { Total(list, &CMeasureHatchDEntAttr::GetPerimeter); }
    void GetAreas(std::vector<double>& list) { Total(list, &CMeasureHatchDEntAttr::GetArea); }

protected:
    CString TypeTitle() const override { return L"测量填充面积"; }
};

class CMeasureAreaDEntAttrMge : public CMeasureKindEntAttrMge<CMeasureAreaDEntAttr, CCEMeasureAreaType> {
public:
    NP_ENT_ATTR_MGE_CREATE
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetPerimeters(std::vector<double>& list) { Total(list, &CMeasureAreaDEntAttr::GetPerimeter); }
    void GetAreas(std::vector<double>& list) { Total(list, &CMeasureAreaDEntAttr::GetArea); }

protected:
    CString TypeTitle() const override { return L"测量面积"; }
};

class CMeasurePerimeterDEntAttrMge
    : public CMeasureKindEntAttrMge<CMeasurePerimeterDEntAttr, CCEMeasurePerimeterType> {
public:
    NP_ENT_ATTR_MGE_CREATE
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetPerimeters(std::vector<double>& list) { Total(list, &CMeasurePerimeterDEntAttr::GetPerimeter); }

protected:
    CString TypeTitle() const override { return L"测量周长"; }
};

// Sums lengths where the other kinds sum perimeters or areas, by the same rule that leaves out
// values of 0 or less.
class CMeasurePolylineDEntAttrMge
    : public CMeasureKindEntAttrMge<CMeasurePolylineDEntAttr, CCEMeasurePolylineType> {
public:
    NP_ENT_ATTR_MGE_CREATE
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
    void GetLengths(std::vector<double>& list) { Total(list, &CMeasurePolylineDEntAttr::GetLength); }

protected:
    CString TypeTitle() const override { return L"连续测量"; }
};

// Coordinate marks keep no statistics: plain records, no list of their own.
class CMeasureCoordinateDEntAttrMge : public CCstmDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CCustomDimEntAttrBase> CreateCustomAttr(
        const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) override;

protected:
    // The title is the whole difference in display: without an AddTypeGroups of its own, this
    // manager shows the groups of its base and no totals.
    CString TypeTitle() const override { return L"测坐标"; }
};
