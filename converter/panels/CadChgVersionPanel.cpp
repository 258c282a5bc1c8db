/*
 * Adds a version box to the common conversion panel and turns the chosen text into the version
 * code its workers save with. The base builds the page and then calls InitOptionControls; when a
 * batch starts it calls MakeOutputParam for the settings and, if one more worker is wanted,
 * CreateThreader. The box is read only at that moment, so a later change leaves files already
 * queued as they were.
 */
#include "converter/panels/CadChgVersionPanel.h"

#include "app/ConverterConfigMgrs.h"
#include "converter/panels/CadChgVerThreader.h"
#include "converter/panels/CadConvertFmtPanel.h"
#include "converter/panels/CadExportPanels.h"
#include "converter/panels/PdfToCadPanel.h"
#include "converter/panels/TZCadToT3Panel.h"
#include "ui/core/SkinLoader.h"

namespace {

const TCvtPanelDef kChgVersionDef{
    "chgver",
    L"\\Converter\\chgver\\chgver.xml",
    L"*.dwg;*.dxf;",
    L"所有支持的CAD文件(*.dwg;*.dxf)",
    L"*.dwg;*.dxf",
    &CPCConfigMgr::cvtversiondstpath,
    L"cad_cvt_version",
    5,
    10,
    L"DWG文件(*.dwg)|*.dwg|DXF文件(*.dxf)|*.dxf",
};

}  // namespace

// L"R2000-R2003" gives 23. An empty or unknown text gives 16, the first entry's code, and not the
// 33 of the default text.
int DwgVersionCodeOfText(const std::wstring& text) {
    for (const TDwgVersionEntry& entry : kDwgVersionEntries) {
        if (text == entry.text) {
            return entry.code;
        }
    }
    return kDwgVersionEntries[0].code;
}

CCadChgVersionPanel::CCadChgVersionPanel() : CCadConvertPanelBase(kChgVersionDef) {}

CCadChgVersionPanel::~CCadChgVersionPanel() = default;

HRESULT STDMETHODCALLTYPE CCadChgVersionPanel::QueryInterface(REFIID iid, void** object) {
    // Only this class's own id is answered here, with a reference added for the caller; the base
    // sees the others.
    if (object && iid == IID_CCadChgVersionPanel) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CCadConvertPanelBase::QueryInterface(iid, object);
}

CXElement* CCadChgVersionPanel::CreateInstance() {
    return new CCadChgVersionPanel();
}

void CCadChgVersionPanel::InitOptionControls() {
    m_dpDstVersion = Control(L"dpDstVersion");
    // Without this element in the skin m_cbDstVersion stays null, which MakeOutputParam allows
    // for.
    if (!m_dpDstVersion) {
        return;
    }
    m_cbDstVersion = new CXComboBox();
    m_cbDstVersion->SetParent(m_dpDstVersion.p);
    m_cbDstVersion->SetDockType(kDockFill);
    // The choice is read back as text, so the box must hold the very strings that
    // DwgVersionCodeOfText compares.
    for (const TDwgVersionEntry& entry : kDwgVersionEntries) {
        m_cbDstVersion->AddString(entry.text);
    }
    ApplyComboBoxLook(m_cbDstVersion.p);
    // Read only when a batch starts; not remembered.
    m_cbDstVersion->SetText(kDefaultDwgVersionText);
}

std::shared_ptr<CCadCvtNormalThreader> CCadChgVersionPanel::CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                           CvtResultCallback result,
                                                                           CvtIdleCallback idle) {
    return std::make_shared<CCadChgVerThreader>(id, std::move(progress), std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CCadChgVersionPanel::MakeOutputParam(const std::wstring& dstDir) {
    auto param = std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = dstDir;
    param->strExt = L"dwg";
    param->nVersion = DwgVersionCodeOfText(m_cbDstVersion ? m_cbDstVersion->GetText() : std::wstring());
    return param;
}

// Ties the class names to their factories, so it has to run before a skin that uses one of these
// names is loaded.
void RegisterConverterClasses() {
    RegisterPCDocListClasses();
    RegisterElementClass("CCadChgVersionPanel", &CCadChgVersionPanel::CreateInstance);
    RegisterElementClass("CTZCadToT3Panel", &CTZCadToT3Panel::CreateInstance);
    RegisterElementClass("CPdfToCadPanel", &CPdfToCadPanel::CreateInstance);
    RegisterElementClass("CCadConvertFmtPanel", &CCadConvertFmtPanel::CreateInstance);
    RegisterElementClass("CCadFromDxfPanel", &CCadFromDxfPanel::CreateInstance);
    RegisterElementClass("CCadToImgPanel", &CCadToImgPanel::CreateInstance);
    RegisterElementClass("CCadToPdfPanel", &CCadToPdfPanel::CreateInstance);
}
