/*
 * Supplies what one conversion panel adds to the shared base class: a definition table with the
 * skin and file filters, a target box with a single entry, and the output settings and workers of
 * a batch. MakeOutputParam fills in the machine id that CreateThreader passes on, so it has to run
 * first; a worker created earlier would get an empty id.
 */
#include "converter/panels/TZCadToT3Panel.h"

#include "app/ConverterConfigMgrs.h"
#include "app/MachineId.h"
#include "converter/worker/TZCadToT3Threader.h"

namespace {

const TCvtPanelDef kToT3Def{
    "chgver",
    L"\\Converter\\chgver\\chgver.xml",
    L"*.dwg;",
    L"所有支持的CAD文件(*.dwg;*.dxf)",
    L"*.dwg;*.dxf",
    &CPCConfigMgr::tot3dstpath,
    L"cad_cvt_version",
    5,
    10,
};

}  // namespace

CTZCadToT3Panel::CTZCadToT3Panel() : CCadConvertPanelBase(kToT3Def) {}

CTZCadToT3Panel::~CTZCadToT3Panel() = default;

HRESULT STDMETHODCALLTYPE CTZCadToT3Panel::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CTZCadToT3Panel) {
        *object = this;
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return S_OK;
    }
    return CCadConvertPanelBase::QueryInterface(iid, object);
}

CXElement* CTZCadToT3Panel::CreateInstance() {
    return new CTZCadToT3Panel();
}

void CTZCadToT3Panel::InitOptionControls() {
    m_dpDstVersion = Control(L"dpDstVersion");
    // With a skin that lacks this frame no box is created, and TargetBox() answers null.
    if (!m_dpDstVersion) {
        return;
    }
    m_cbDstVersion = new CXComboBox();
    m_cbDstVersion->SetParent(m_dpDstVersion.p);
    m_cbDstVersion->SetDockType(kDockFill);
    m_cbDstVersion->AddString(kT3TargetText);
    ApplyComboBoxLook(m_cbDstVersion.p);
    m_cbDstVersion->SetText(kT3TargetText);
}

std::shared_ptr<CCadCvtNormalThreader> CTZCadToT3Panel::CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                       CvtResultCallback result,
                                                                       CvtIdleCallback idle) {
    return std::make_shared<CTZCadToT3Threader>(id, m_strMachineId, std::string(), std::move(progress),
                                                std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CTZCadToT3Panel::MakeOutputParam(const std::wstring& dstDir) {
    // An empty id is not kept as an answer: the next call computes it again.
    if (m_strMachineId.empty()) {
        m_strMachineId = ComputeMachineId();
    }
    auto param = std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = dstDir;
    param->strExt = L"dwg";
    param->nVersion = kT3TargetValue;
    return param;
}
