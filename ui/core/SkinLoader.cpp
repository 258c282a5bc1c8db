#include "ui/core/SkinLoader.h"

#include <tinyxml.h>

#include <cstring>
#include <map>

#include "platform/core/CodePage.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/SDImage.h"
#include "ui/services/SkinFiles.h"

namespace {

std::map<std::string, ElementCreator>*& Registry() {
    static std::map<std::string, ElementCreator>* registry = nullptr;
    return registry;
}

template <class T>
CXElement* Create() {
    return new T();
}

// Every class name a skin file may use. Classes whose code has not joined the program yet are known
// by name without a creator; their tags are skipped like unknown ones until they register.
const char* const kSkinClassNames[] = {
    // Framework classes.
    "CXElement",
    "CXFrame",
    "CXDockPanel",
    "CXBrush",
    "CSDImage",
    "CXText",
    "CXFont",
    "CXPen",
    "CXImgNum",
    "CXStatic",
    "CQuickPaintFrame",
    "CDragItem",
    "CXButton",
    "CLayerdWindow",
    "CShadeWnd",
    "CXStandardWin",
    "CXDialog",
    "CXChildWnd",
    "CXChildrenHostWnd",
    "CToolTipWnd",
    "CXEdit",
    "CXLayerEdit",
    "CXRichEdit",
    "CXCheckBox",
    "CXArrowButton",
    "CXDropListCtrl",
    "CXScrollFrame",
    "CXVScrollBar",
    "CXHScrollBar",
    "CXHSlider",
    "CXVSlider",
    "CXListBox",
    "CXTreeCtrl",
    "CXTreeItem",
    "CXTabCtrl",
    "CXTabItem",
    "CDynTabCtrlContainer",
    "CXStackPanel",
    "CXStackPanelEx",
    "CMatrixBox",
    "CDragContainer",
    "CXProgressCtrl",
    "CXAnimation",
    // Windows, panels, list items and controls of the program's areas.
    "CColorComboBox",
    "CTextColorComboBox",
    "CCCBListItem",
    "CCstmComboBoxList",
    "CCstmComboBoxBase",
    "CLayerComboBox",
    "CLayerComboBoxTB",
    "CLineStyleComboBox",
    "CLineWeightComboBox",
    "CMeasureLayerCbB",
    "CTextStyleComboBox",
    "CXComboBox",
    "CXCBListItem",
    "CXComboBoxList",
    "CQZEditEx",
    "CQZListBoxItem",
    "CQZListBoxFWnd",
    "CQZRichEdit",
    "CFileAssocAppOptRecord",
    "CSettingWnd",
    "CNormalConfirmBox",
    "CNormalMsgBox",
    "CAboutUsMsgBox",
    "CBallonMsgWnd",
    "CChangedSaveHint",
    "CDimScaleSettingBox",
    "COperateHintBox",
    "CSimpleDragItem",
    "CTZHintWnd",
    "CNorvoQevWndPanel",
    "CWebViewBase",
    "CWebViewTest",
    "CPCPColorSettingWnd",
    "CPCPCompareViewer",
    "CPCPMainFrame",
    "CCadChgVersionPanel",
    "CCadConvertFmtPanel",
    "CCadFromDxfPanel",
    "CCadToImgPanel",
    "CCadToPdfPanel",
    "CPCDocList",
    "CPCDocListItem",
    "CPCMainFrame",
    "CPCMainPage",
    "CPCPdfList",
    "CPCPdfListItem",
    "CPdfToCadPanel",
    "CTZCadToT3Panel",
    "CExportExcelCfgWnd",
    "CExportImgCfgWnd",
    "CExportPdfCfgWnd",
    "CExportSuccessBox",
    "CCadPrintMarginCfgWnd",
    "CCadPrintProgressWnd",
    "CCadPrintWnd",
    "CCadSaveProgressWnd",
    "CPVRMainFrame",
    "CPVRMainPage",
    "CVROutputProgressWnd",
    "CBMainDocListItem",
    "CBBackupDocListItem",
    "CBackupRecWnd",
    "CBrowseDocRecords",
    "CCollectionDocRecords",
    "CDocFileList",
    "CDocFileListFrame",
    "CDocFileListTitle",
    "CDocFileListItem",
    "CCadCmpSelFileWnd",
    "CCloudLineCfgWnd",
    "CDocMainMenu",
    "CDocMenuBar",
    "CDocStatusBar",
    "CDocTab",
    "CDocToolBar",
    "CLocalDocFiles",
    "CLocalFileList",
    "CLocalFileListFrame",
    "CLocalFileListTitle",
    "CLocalFileListItem",
    "CMDIDocFrame",
    "CPVMainFrame",
    "CRotateViewWnd",
    "CSelectBackgroundClrWnd",
    "CCadDoc",
    "CCADEntityAttrWnd",
    "CAddCadXRefCfgWnd",
    "CCadXRefMgeWnd",
    "CCXRefList",
    "CCXRefListItem",
    "CCadXRefLoadFailHint",
    "CExportTextWnd",
    "CFindEntityWnd",
    "CFShapeRecListItem",
    "CFShapeRecList",
    "CFindShapeRecWnd",
    "CFindShapeListItem",
    "CFindShapeList",
    "CFindShapeWnd",
    "CFindTextListItem",
    "CFindTextList",
    "CFindTextWnd",
    "CLayerMgeWnd",
    "CLayerListItem",
    "CConfirmCloseCurLayerBox",
    "CDPIEdit",
    "CDrawParamInputWndBase",
    "CDPICoordinateWnd",
    "CDPICoordinateOffsetWnd",
    "CDPIScaleRatioWnd",
    "CDPIAngleWnd",
    "CDPILengthWnd",
    "CDPICRectSizeWnd",
    "CDPIEndPointWnd",
    "CDPIEntCutOffWnd",
    "CDrawArrowheadLineCfgWnd",
    "CDrawHatchClrCfgWnd",
    "CDrawLeaderDimCfgWnd",
    "CDrawLineNormalCfgWnd",
    "CDrawLTLeaderDimCfgWnd",
    "CDrawMLeaderDimCfgWnd",
    "CDrawPolylineCfgWnd",
    "CDrawSingleLineCfgWnd",
    "CDrawTableCfgWnd",
    "CMulLineTextCfgWnd",
    "CSingleTextCfgWnd",
    "CSpecialCharactersWnd",
    "CMeasureCircleCfgWnd",
    "CMCLenListItem",
    "CMCAPListItem",
    "CMCLenList",
    "CMCAPList",
    "CMCColorFilterWnd",
    "CMCLayerFilterWnd",
    "CMeasureCountWnd",
    "CMeasureLayerMgeWnd",
    "CMLayerListItem",
    "CMeasureLayerSelClrWnd",
    "CMeasureNormalCfgWnd",
    "CMeasureRegionCfgWnd",
    "CMeasureResultWnd",
};

const bool kClassesRegistered = [] {
    for (const char* name : kSkinClassNames) {
        if (!FindElementClass(name)) {
            RegisterElementClass(name, nullptr);
        }
    }
    RegisterElementClass("CXElement", &Create<CXElement>);
    RegisterElementClass("CXFrame", &Create<CXFrame>);
    RegisterElementClass("CXDockPanel", &Create<CXDockPanel>);
    RegisterElementClass("CXBrush", &Create<CXBrush>);
    RegisterElementClass("CSDImage", &Create<CSDImage>);
    return true;
}();

using XPropertyMap = PropertyMap;

void BuildPropertyMap(const TiXmlElement* xml, XPropertyMap& map) {
    for (const TiXmlAttribute* a = xml->FirstAttribute(); a; a = a->Next()) {
        PropertyValue& v = map[a->Name()];
        v.Text = np::WideFromUtf8(a->Value() ? a->Value() : "");
        v.Object = nullptr;
    }
    const TiXmlElement* props = xml->FirstChildElement("Properties");
    if (!props) {
        return;
    }
    for (const TiXmlElement* p = props->FirstChildElement(); p; p = p->NextSiblingElement()) {
        CXElement* created = nullptr;
        CreateElementFromXml(p->FirstChildElement(), &created, nullptr);
        PropertyValue& v = map[p->Value()];
        v.Text.clear();
        v.Object = created;
        if (created) {
            created->Release();
        }
    }
}

void CreateChildren(const TiXmlElement* xml, CXElement* parent) {
    const TiXmlElement* children = xml->FirstChildElement("Children");
    if (!children) {
        return;
    }
    for (const TiXmlElement* c = children->FirstChildElement(); c; c = c->NextSiblingElement()) {
        CreateElementFromXml(c, nullptr, parent);
    }
}

HRESULT LoadDefinition(const char* text, const std::string& name, CXElement* target) {
    TiXmlDocument doc;
    doc.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    // A damaged file is refused as a whole: half a window is worse than none.
    if (doc.Error()) {
        return E_FAIL;
    }
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root) {
        return E_FAIL;
    }
    const TiXmlElement* definition = nullptr;
    for (const TiXmlElement* d = root->FirstChildElement(); d; d = d->NextSiblingElement()) {
        const char* n = d->Attribute("Name");
        if (n && name == n) {
            definition = d;
            break;
        }
    }
    if (!definition) {
        return S_OK;
    }
    PropertyMap map;
    BuildPropertyMap(definition, map);
    target->SetProperties(&map);
    CreateChildren(definition, target);
    return S_OK;
}

}  // namespace

void RegisterElementClass(std::string name, ElementCreator creator) {
    auto*& registry = Registry();
    if (!registry) {
        registry = new std::map<std::string, ElementCreator>();
    }
    (*registry)[name] = creator;
}

bool FindElementClass(const std::string& name, ElementCreator* creator) {
    auto* registry = Registry();
    if (!registry) {
        return false;
    }
    auto it = registry->find(name);
    if (it == registry->end()) {
        return false;
    }
    if (creator) {
        *creator = it->second;
    }
    return true;
}

std::vector<std::string> RegisteredElementClasses() {
    std::vector<std::string> names;
    if (auto* registry = Registry()) {
        for (auto& [name, creator] : *registry) {
            names.push_back(name);
        }
    }
    return names;
}

HRESULT CreateElementFromXml(const TiXmlElement* xml, CXElement** out, CXElement* parent) {
    if (!xml || (!out && !parent)) {
        return E_FAIL;
    }
    ElementCreator creator = nullptr;
    if (!FindElementClass(xml->Value(), &creator) || !creator) {
        return E_FAIL;
    }
    CXElement* element = creator();
    if (!element) {
        return E_FAIL;
    }
    element->AddRef();
    element->SetParent(parent);
    if (out) {
        element->AddRef();
        *out = element;
    }
    {
        PropertyMap map;
        BuildPropertyMap(xml, map);
        element->SetProperties(&map);
    }
    CreateChildren(xml, element);
    element->Release();
    return S_OK;
}

HRESULT LoadSkinElementFromText(const std::string& text, const std::string& name, CXElement* target) {
    if (!target) {
        return E_FAIL;
    }
    return LoadDefinition(text.c_str(), name, target);
}

HRESULT LoadSkinElement(std::wstring path, std::string name, CXElement* target) {
    if (!target) {
        return E_FAIL;
    }
    std::vector<std::uint8_t> bytes;
    if (GetSkinFileManager()->ReadFile(path, bytes) == 0) {
        return E_FAIL;
    }
    return LoadDefinition(reinterpret_cast<const char*>(bytes.data()), name, target);
}
