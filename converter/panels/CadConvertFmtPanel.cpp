/*
 * Holds two panels on the common base: one writes drawings in a chosen format, the other turns DXF
 * into DWG. The chosen row of the format box travels as an extension and one packed number in the
 * batch's parameters. The worker picks the writer from the output path's extension and unpacks the
 * number only for DXF. The DXF to DWG panel has no options of its own and uses the version
 * change's conversion.
 */
#include "converter/panels/CadConvertFmtPanel.h"

#include <algorithm>

#include "app/ConverterConfigMgrs.h"
#include "kithost/CadFileConvert.h"

namespace {

// The kit's thread attribute of the format worker (its exports draw views).
constexpr int kExportsViews = 3;
constexpr std::uint32_t kNewestVersionCode = 33;
constexpr int kSaveDxfText = 1;
constexpr int kSaveDxfBinary = 2;

// The 1 and -1 near the end keep WantedThreaders at one worker whatever the load, so the exports
// of this panel run one after another.
const TCvtPanelDef kConvertFmtDef{
    "convertfmt",
    L"\\Converter\\convertfmt\\convertfmt.xml",
    L"*.dwg;*.dxf;",
    L"所有支持的CAD文件(*.dwg;*.dxf)",
    L"*.dwg;*.dxf",
    &CPCConfigMgr::cvtfmtdstpath,
    L"cad_cvt_fmt",
    1,
    -1,
    L"DWG文件(*.dwg)|*.dwg|DXF文件(*.dxf)|*.dxf",
};

const TCvtPanelDef kFromDxfDef{
    "fromdxf",
    L"\\Converter\\fromdxf\\fromdxf.xml",
    L"*.dxf;",
    L"DXF文件(*.dxf)",
    L"*.dxf",
    &CPCConfigMgr::fromdxfdstpath,
    L"dxf_to_cad",
    5,
    10,
};

}  // namespace

CCadCvtFmtThreader::CCadCvtFmtThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                                       CvtIdleCallback idle)
    : CCadCvtNormalThreader(id, std::move(progress), std::move(result), std::move(idle), kExportsViews) {}

// The result is true only when the kit call reports something other than 0; an extension with no
// writer here gives false without touching the file.
bool CCadCvtFmtThreader::Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t packed,
                                 const std::function<void(float)>& progress, const TRunningDataPtr&) {
    const size_t dot = path.rfind(L'.');
    // Lowered, so an output named "A.DXF" finds the same writer as "a.dxf". A path without a dot
    // gives an empty extension and ends in false.
    const std::wstring ext = dot == std::wstring::npos ? std::wstring() : LowerText(path.substr(dot + 1));
    if (ext == L"dxf") {
        const auto word = static_cast<std::uint64_t>(packed);
        // The low 32 bits are the version code, held to 33 at most. For binary DXF the word is (2
        // << 32) | 33: the mask leaves 33 and the shift by 32 below leaves 2.
        const std::uint32_t code = std::min(static_cast<std::uint32_t>(word & 0xFFFFFFFFu), kNewestVersionCode);
        // Anything but 2 in the high half is saved as text, so a word without a save type still
        // gives a valid one.
        const int type = (word >> 32) == kSaveDxfBinary ? kSaveDxfBinary : kSaveDxfText;
        return SaveCadFileAs(file->strFilePath, path, static_cast<int>(code), type, progress) != 0;
    }
    if (ext == L"dwf") {
        return ExportDatabaseToDwf(file->strFilePath, path, progress) != 0;
    }
    if (ext == L"svg") {
        return ExportDatabaseToSvg(file->strFilePath, path, progress) != 0;
    }
    return false;
}

CCadConvertFmtPanel::CCadConvertFmtPanel() : CCadConvertPanelBase(kConvertFmtDef) {}

HRESULT STDMETHODCALLTYPE CCadConvertFmtPanel::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCadConvertFmtPanel) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CCadConvertPanelBase::QueryInterface(iid, object);
}

CXElement* CCadConvertFmtPanel::CreateInstance() {
    return new CCadConvertFmtPanel();
}

// Runs after the skin is loaded. If the skin has no place for the box, none is made and
// MakeOutputParam uses the first row.
void CCadConvertFmtPanel::InitOptionControls() {
    m_dpDstFormat = Control(L"dpDstFormat");
    if (!m_dpDstFormat) {
        return;
    }
    m_cbDstFormat = new CXComboBox();
    m_cbDstFormat->SetParent(m_dpDstFormat.p);
    m_cbDstFormat->SetDockType(kDockFill);
    for (const TCvtFormatEntry& entry : kCvtFormatEntries) {
        m_cbDstFormat->AddString(entry.text);
    }
    ApplyComboBoxLook(m_cbDstFormat.p);
    // Not remembered: every new panel starts at text DXF.
    m_cbDstFormat->SetText(kCvtFormatEntries[0].text);
}

std::shared_ptr<CCadCvtNormalThreader> CCadConvertFmtPanel::CreateThreader(std::uint64_t id,
                                                                           CvtProgressCallback progress,
                                                                           CvtResultCallback result,
                                                                           CvtIdleCallback idle) {
    return std::make_shared<CCadCvtFmtThreader>(id, std::move(progress), std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CCadConvertFmtPanel::MakeOutputParam(const std::wstring& dstDir) {
    const std::wstring text = m_cbDstFormat ? m_cbDstFormat->GetText() : std::wstring();
    // Starts at text DXF, so a missing box or a text that matches no row still gives a usable
    // extension and word.
    const TCvtFormatEntry* chosen = &kCvtFormatEntries[0];
    for (const TCvtFormatEntry& entry : kCvtFormatEntries) {
        if (text == entry.text) {
            chosen = &entry;
            break;
        }
    }
    auto param = std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = dstDir;
    param->strExt = chosen->extension;
    // The field named for a version carries the whole packed word here; Convert takes it apart
    // again. For DWF and SVG it is 0 and is not read.
    param->nVersion = chosen->packed;
    return param;
}

CCadFromDxfPanel::CCadFromDxfPanel() : CCadConvertPanelBase(kFromDxfDef) {}

HRESULT STDMETHODCALLTYPE CCadFromDxfPanel::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCadFromDxfPanel) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CCadConvertPanelBase::QueryInterface(iid, object);
}

CXElement* CCadFromDxfPanel::CreateInstance() {
    return new CCadFromDxfPanel();
}

std::shared_ptr<CCadCvtNormalThreader> CCadFromDxfPanel::CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                        CvtResultCallback result,
                                                                        CvtIdleCallback idle) {
    // The DXF worker adds nothing to the version change's Convert, which clamps the code and saves
    // with type 0.
    return std::make_shared<CCadFromDxfThreader>(id, std::move(progress), std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CCadFromDxfPanel::MakeOutputParam(const std::wstring& dstDir) {
    auto param = std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = dstDir;
    param->strExt = L"dwg";
    // Fixed at 33: this panel offers no version box, so every batch gets the same code.
    param->nVersion = kNewestVersionCode;
    return param;
}
