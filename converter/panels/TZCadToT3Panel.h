// The T3 panel: DWG drawings turned into T3 copies, through the cloud conversion for drawings of the
// T3 architecture add-on and as plain copies for any other. It wears the version change panel's skin,
// with the single target "T3" in its target box.
#pragma once

#include "converter/panels/CadConvertPanelBase.h"

inline constexpr IID IID_CTZCadToT3Panel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D71");

inline constexpr wchar_t kT3TargetText[] = L"T3";
inline constexpr std::int64_t kT3TargetValue = 3;

class CTZCadToT3Panel : public CCadConvertPanelBase {
public:
    CTZCadToT3Panel();
    ~CTZCadToT3Panel() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

    CXComboBox* TargetBox() const { return m_cbDstVersion.p; }

protected:
    void InitOptionControls() override;
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;

private:
    XPtr<CXFrame> m_dpDstVersion;
    XPtr<CXComboBox> m_cbDstVersion;
    // Read when a batch starts; the workers of that batch keep it.
    std::wstring m_strMachineId;
};
