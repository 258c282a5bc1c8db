// Hatches: the transparency as an edit, the boundary length and the filled area as statistics read
// once when the hatch is taken (the manager does not watch its hatches).
#pragma once

#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

class OdDbHatch;

// The length of a hatch's boundary: every loop in turn, a polyline loop as the closed polyline through
// its vertices with their bulges, an edge loop as the composite curve of its edges. An empty loop, or
// one the kit cannot hand out, adds nothing.
double EntityAttrHatchBoundaryLength(const OdDbHatch* hatch);

class CHatchEntityAttr : public CEntityAttrBase {
public:
    CHatchEntityAttr(const OdDbEntity* entity, EntityAttrEventCallback callback);
    int GetTransparency() const { return m_transparency; }
    double GetLength() const { return m_length; }
    double GetArea() const { return m_area; }
    // Writes the value's low byte as the alpha and holds that byte (-1 gives 255, 300 gives 44).
    void SetTransparency(int value);

protected:
    void ReadOwnFrom(const OdDbEntity* entity) override;
    int m_transparency = 255;
    double m_length = 0;
    double m_area = 0;
};

class CHatchEntAttrMge : public CTypedEntAttrMge<CHatchEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

    void GetTransparencies(std::vector<int>& list);
    void SetTransparency(int value);
    void GetLengths(std::vector<double>& list) { Sum(list, &CHatchEntityAttr::GetLength); }
    void GetAreas(std::vector<double>& list) { Sum(list, &CHatchEntityAttr::GetArea); }
};
