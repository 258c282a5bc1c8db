// Block references (tables, multiple inserts and view-representation references among them): the
// block's name, read only, and the three scale factors and the rotation as edits.
#pragma once

#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

class CBlockEntityAttr : public CEntityAttrBase {
public:
    CBlockEntityAttr(const OdDbEntity* entity, EntityAttrEventCallback callback);
    const CString& GetBlockName() const { return m_blockName; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetScaleZ() const { return m_scaleZ; }
    // Degrees, as written; not brought into one turn.
    double GetRotation() const { return m_rotation; }
    // A factor at 0 (within the tolerance) is ignored; each write sets all three factors.
    void SetScaleX(double value);
    void SetScaleY(double value);
    void SetScaleZ(double value);
    void SetRotation(double degrees);

protected:
    void ReadOwnFrom(const OdDbEntity* entity) override;
    void SetScale(double& factor, double value);

    CString m_blockName = L"*none*";
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    double m_scaleZ = 1.0;
    double m_rotation = 0.0;
};

class CBlockEntAttrMge : public CTypedEntAttrMge<CBlockEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

    void GetBlockNames(std::vector<CString>& list);
    void GetScalesX(std::vector<double>& list) { Distinct(list, &CBlockEntityAttr::GetScaleX); }
    void GetScalesY(std::vector<double>& list) { Distinct(list, &CBlockEntityAttr::GetScaleY); }
    void GetScalesZ(std::vector<double>& list) { Distinct(list, &CBlockEntityAttr::GetScaleZ); }
    void GetRotations(std::vector<double>& list) { Distinct(list, &CBlockEntityAttr::GetRotation); }
    void SetScaleX(double value);
    void SetScaleY(double value);
    void SetScaleZ(double value);
    void SetRotation(double degrees);
    // The block name needs a setter type for its binding; it is never bound.
    void SetBlockName(const CString&) {}
};
