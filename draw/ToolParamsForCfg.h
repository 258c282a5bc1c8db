// The settings copies: the parameter records as the tools and their settings windows use them. Each
// copy starts from the viewer settings, the view's settings hub or the drawing's current entity
// properties, stores every change back there (writing the settings file at once) and, where other
// objects must follow, announces it through the hub with the setting's change id.
#pragma once

#include <memory>

#include "draw/ToolParams.h"
#include "kit/db/DbDatabase.h"

class CMeasureNormalParamMge;

// What both text copies do with the text base fields: font name, bold, italic and colour are stored in
// the viewer settings; the automatic height and the height go through the hub, which announces them.
template <class TRecord>
class CDETextDataForCfg : public TRecord {
public:
    explicit CDETextDataForCfg(std::shared_ptr<CMeasureNormalParamMge> hub);
    void SetFontName(const std::wstring& name) override;
    void SetBold(int bold) override;
    void SetItalic(int italic) override;
    void SetColor(OdCmColor color) override;
    void SetAutoHeight(int on) override;
    void SetHeight(double height) override;

protected:
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
};

class CDESingleTextDataForCfg : public CDETextDataForCfg<CDESingleTextData> {
public:
    using CDETextDataForCfg::CDETextDataForCfg;
};

class CDEMulLineTextDataForCfg : public CDETextDataForCfg<CDEMulLineTextData> {
public:
    explicit CDEMulLineTextDataForCfg(std::shared_ptr<CMeasureNormalParamMge> hub);
    void SetAlignment(int alignment) override;
    void SetLineSpacing(double factor) override;
    void SetWidthFactor(double factor) override;
};

class CDELeaderDimDataForCfg : public CDELeaderDimensionData {
public:
    CDELeaderDimDataForCfg();
    void SetTextAlignType(int type) override;
    void SetHeadShapeType(int type) override;
};

class CDEMLeaderDimDataForCfg : public CDEMLeaderDimensionData {
public:
    CDEMLeaderDimDataForCfg();
    void SetTextAlignType(int type) override;
    void SetFixedAngleType(int type) override;
    void SetHeadShapeType(int type) override;
};

class CDELTLeaderDimDataForCfg : public CDELTLeaderDimensionData {
public:
    CDELTLeaderDimDataForCfg();
    void SetTextAlignType(int type) override;
    void SetHasCirclePoint(int on) override;
};

// What the three line copies share: linetype, lineweight and linetype scale are the drawing's current
// ones (CELTYPE, CELWEIGHT, CELTSCALE); a change sets them in the drawing and is announced.
class CDELineParamDrawingCurrent {
public:
    CDELineParamDrawingCurrent(OdDbDatabasePtr database, std::shared_ptr<CMeasureNormalParamMge> hub)
        : m_database(std::move(database)), m_hub(std::move(hub)) {}

protected:
    void LoadCurrent(CDELineBaseParam& record) const;
    OdCmColor CurrentColor() const;
    void StoreColor(const OdCmColor& color) const;
    void StoreLinetype(const OdDbObjectId& id) const;
    void StoreLineWeight(int weight) const;
    void StoreLinetypeScale(double scale) const;
    void Announce(const void* sender, int id) const;

    OdDbDatabasePtr m_database;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
};

// The shape-line copy of the free-hand line and the rectangle and ellipse markups: colour and fill
// come from the hub's markup colours.
class CDEDimLineParamForCfg : public CDELineBaseParam, private CDELineParamDrawingCurrent {
public:
    CDEDimLineParamForCfg(OdDbDatabasePtr database, std::shared_ptr<CMeasureNormalParamMge> hub, int hasFill);
    OdCmColor GetColor(int refresh) override;
    std::shared_ptr<OdCmColor> GetFillColor(int refresh) override;
    OdDbObjectId GetLinetype(int refresh) override;
    int GetLineWeight(int refresh) override;
    double GetLinetypeScale(int refresh) override;
    void SetColor(OdCmColor color) override;
    void SetFillColor(std::shared_ptr<OdCmColor> color) override;
    void SetLinetype(OdDbObjectId id) override;
    void SetLineWeight(int weight) override;
    void SetLinetypeScale(double scale) override;

private:
    int m_hasFill;
};

// The copy of the line, perpendicular-line and arrow tools: the colour is the drawing's CECOLOR; it
// never has a fill.
class CDENormalLineParamForCfg : public CDELineBaseParam, private CDELineParamDrawingCurrent {
public:
    CDENormalLineParamForCfg(OdDbDatabasePtr database, std::shared_ptr<CMeasureNormalParamMge> hub);
    OdCmColor GetColor(int refresh) override;
    OdDbObjectId GetLinetype(int refresh) override;
    int GetLineWeight(int refresh) override;
    double GetLinetypeScale(int refresh) override;
    void SetColor(OdCmColor color) override;
    void SetFillColor(std::shared_ptr<OdCmColor> color) override;
    void SetLinetype(OdDbObjectId id) override;
    void SetLineWeight(int weight) override;
    void SetLinetypeScale(double scale) override;
};

// The polyline tool's copy: as the line copy, with the segment kind and widths of its own record.
class CDEPolylineParamForCfg : public CDEPolylineParam, private CDELineParamDrawingCurrent {
public:
    CDEPolylineParamForCfg(OdDbDatabasePtr database, std::shared_ptr<CMeasureNormalParamMge> hub);
    OdCmColor GetColor(int refresh) override;
    OdDbObjectId GetLinetype(int refresh) override;
    int GetLineWeight(int refresh) override;
    double GetLinetypeScale(int refresh) override;
    void SetColor(OdCmColor color) override;
    void SetFillColor(std::shared_ptr<OdCmColor> color) override;
    void SetLinetype(OdDbObjectId id) override;
    void SetLineWeight(int weight) override;
    void SetLinetypeScale(double scale) override;
};

// The colour fill's copy: out-of-range stored values are repaired and written back.
class CDEHatchClrParamForCfg : public CDEHatchClrParam {
public:
    CDEHatchClrParamForCfg();
    void SetRegionMode(int mode) override;
    void SetFillColor(OdCmColor color) override;
    void SetOpacity(int percent) override;
};
