// The product's fixed strings. Every getter is virtual and called through the base, so another
// edition is another subclass; the declaration order below is the slot order and must not change.
#pragma once

#include <memory>
#include <string>

class CProductDefBase {
public:
    virtual ~CProductDefBase() = default;

    virtual std::wstring GetCompanyDomain() const = 0;                 // 1
    virtual std::wstring GetProductName() const = 0;                   // 2
    virtual std::wstring GetProductName2() const = 0;                  // 3
    virtual std::wstring GetProductId() const = 0;                     // 4
    virtual std::wstring GetUninstallTitle() const = 0;                // 5
    virtual std::wstring GetWebProductId() const = 0;                  // 6
    virtual std::wstring GetSignKeyId() const = 0;                     // 7
    virtual std::wstring GetCompanyProductCode() const = 0;            // 8
    virtual std::wstring GetDataFolderName() const = 0;                // 9
    virtual std::wstring GetSkinFolder() const = 0;                    // 10
    virtual std::wstring GetDefaultSkinName() const = 0;               // 11
    virtual std::wstring GetEditionUninstallKey1() const = 0;          // 12
    virtual std::wstring GetEditionAppPathsKey1() const = 0;           // 13
    virtual std::wstring GetEditionUninstallKey2() const = 0;          // 14
    virtual std::wstring GetEditionAppPathsKey2() const = 0;           // 15
    virtual std::wstring GetEditionUninstallKey3() const = 0;          // 16
    virtual std::wstring GetEditionAppPathsKey3() const = 0;           // 17
    virtual std::wstring GetEditionUninstallKey4() const = 0;          // 18
    virtual std::wstring GetEditionAppPathsKey4() const = 0;           // 19
    virtual std::wstring GetEditionUninstallKey5() const = 0;          // 20
    virtual std::wstring GetEditionAppPathsKey5() const = 0;           // 21
    virtual std::wstring GetEditionUninstallKey() const = 0;           // 22
    virtual std::wstring GetEditionAppPathsKey() const = 0;            // 23
    virtual std::wstring GetProductId2() const = 0;                    // 24
    virtual std::wstring GetUninstallRegKey() const = 0;               // 25
    virtual std::wstring GetAppPathsRegKey() const = 0;                // 26
    virtual std::wstring GetDataRegKey() const = 0;                    // 27
    virtual std::wstring GetInstallerAppPathsKey() const = 0;          // 28
    virtual std::wstring GetMainExeName() const = 0;                   // 29
    virtual std::wstring GetHelperExeName() const = 0;                 // 30
    virtual std::wstring GetRenderHostExeName() const = 0;             // 31
    virtual std::wstring GetServerExeName() const = 0;                 // 32
    virtual std::wstring GetEmptyString33() const = 0;                 // 33
    virtual std::wstring GetEmptyString34() const = 0;                 // 34
    virtual std::wstring GetEmptyString35() const = 0;                 // 35
    virtual std::wstring GetEmptyString36() const = 0;                 // 36
    virtual std::wstring GetEmptyString37() const = 0;                 // 37
    virtual std::wstring GetServiceName() const = 0;                   // 38
    virtual std::wstring GetServiceDescription() const = 0;            // 39
    virtual std::wstring GetChecksumMutexName() const = 0;             // 40
    virtual std::wstring GetInstanceMutexName() const = 0;             // 41
    virtual std::wstring GetRenderHostMutexName() const = 0;           // 42
    virtual std::wstring GetEmptyString43() const = 0;                 // 43
    virtual std::wstring GetEmptyString44() const = 0;                 // 44
    virtual std::wstring GetEmptyString45() const = 0;                 // 45
    virtual std::wstring GetEmptyString46() const = 0;                 // 46
    virtual std::wstring GetEmptyString47() const = 0;                 // 47
    virtual std::string GetDevSignKey() const = 0;                     // 48
    virtual std::wstring GetRenderHostServiceName() const = 0;         // 49
    virtual std::wstring GetRenderHostServiceDescription() const = 0;  // 50
    virtual void Reserved51() const = 0;                               // 51
    virtual std::wstring GetConfigIniName() const = 0;                 // 52
    virtual std::wstring GetConfigJsonName() const = 0;                // 53
    virtual std::wstring GetMainWndClassName() const = 0;              // 54
    virtual std::wstring GetProductName3() const = 0;                  // 55
    virtual std::wstring GetSetupWndClassName() const = 0;             // 56
    virtual std::wstring GetDaemonWndClassName() const = 0;            // 57
    virtual std::wstring GetDaemonName() const = 0;                    // 58
    virtual std::wstring GetEmptyString59() const = 0;                 // 59
    virtual std::wstring GetEmptyString60() const = 0;                 // 60
    virtual std::wstring GetEmptyString61() const = 0;                 // 61
    virtual std::wstring GetEmptyString62() const = 0;                 // 62
    virtual std::wstring GetEmptyString63() const = 0;                 // 63
    virtual std::wstring GetEmptyString64() const = 0;                 // 64
    virtual std::wstring GetEmptyString65() const = 0;                 // 65
    virtual std::wstring GetEmptyString66() const = 0;                 // 66
    virtual std::wstring GetEmptyString67() const = 0;                 // 67
    virtual std::wstring GetEmptyString68() const = 0;                 // 68
    virtual std::wstring GetConfigSectionName() const = 0;             // 69
    virtual std::wstring GetVersion() const = 0;                       // 70
    virtual std::wstring GetSubVersion() const = 0;                    // 71
    virtual std::wstring GetSubVersion2() const = 0;                   // 72
};

// The registry key formats of the editions, filled with an edition prefix and suffix.
std::wstring FormatUninstallKey(const std::wstring& prefix, const std::wstring& suffix);
std::wstring FormatAppPathsKey(const std::wstring& prefix, const std::wstring& suffix);

class CQJProductDef : public CProductDefBase {
public:
    std::wstring GetCompanyDomain() const override { return L"www.norvoplanora.com"; }
    std::wstring GetProductName() const override { return L"Pictora"; }
    std::wstring GetProductName2() const override { return GetProductName(); }
    std::wstring GetProductId() const override { return L"NorvoPlanoraQev"; }
    std::wstring GetUninstallTitle() const override { return L"卸载Pictora"; }
    std::wstring GetWebProductId() const override { return L"voduvoNorvo"; }
    std::wstring GetSignKeyId() const override { return L"nq"; }
    std::wstring GetCompanyProductCode() const override { return L"QZCAD"; }
    std::wstring GetDataFolderName() const override { return L"NorvoPlanoraDataQev"; }
    std::wstring GetSkinFolder() const override { return L"..\\Skin\\NorvoPlanoraQev"; }
    std::wstring GetDefaultSkinName() const override { return L"DefaultSkin"; }
    std::wstring GetEditionUninstallKey1() const override { return FormatUninstallKey(L"Norvo", L""); }
    std::wstring GetEditionAppPathsKey1() const override { return FormatAppPathsKey(L"Norvo", L""); }
    std::wstring GetEditionUninstallKey2() const override { return FormatUninstallKey(L"Norvo", L"Pro"); }
    std::wstring GetEditionAppPathsKey2() const override { return FormatAppPathsKey(L"Norvo", L"Pro"); }
    std::wstring GetEditionUninstallKey3() const override { return FormatUninstallKey(L"Norvo", L"Lite"); }
    std::wstring GetEditionAppPathsKey3() const override { return FormatAppPathsKey(L"Norvo", L"Lite"); }
    std::wstring GetEditionUninstallKey4() const override { return FormatUninstallKey(L"", L"Qev"); }
    std::wstring GetEditionAppPathsKey4() const override { return FormatAppPathsKey(L"", L"Qev"); }
    std::wstring GetEditionUninstallKey5() const override { return FormatUninstallKey(L"", L""); }
    std::wstring GetEditionAppPathsKey5() const override { return FormatAppPathsKey(L"", L""); }
    std::wstring GetEditionUninstallKey() const override { return FormatUninstallKey(L"Norvo", L"Qev"); }
    std::wstring GetEditionAppPathsKey() const override { return FormatAppPathsKey(L"Norvo", L"Qev"); }
    std::wstring GetProductId2() const override { return GetProductId(); }
    // Both go through the virtual call so that an edition overriding only its keys changes these too.
    std::wstring GetUninstallRegKey() const override { return GetEditionUninstallKey(); }
    std::wstring GetAppPathsRegKey() const override { return GetEditionAppPathsKey(); }
    std::wstring GetDataRegKey() const override { return L"Software\\NorvoPlanoraQevData"; }
    std::wstring GetInstallerAppPathsKey() const override {
        return L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\NorvoPlanoraQev_Installer.exe";
    }
    std::wstring GetMainExeName() const override { return L"NorvoPlanora.exe"; }
    std::wstring GetHelperExeName() const override { return L"PlanoHlper.exe"; }
    std::wstring GetRenderHostExeName() const override { return L"RARurivoRave.exe"; }
    std::wstring GetServerExeName() const override { return L"PlanoServer.exe"; }
    std::wstring GetEmptyString33() const override { return {}; }
    std::wstring GetEmptyString34() const override { return {}; }
    std::wstring GetEmptyString35() const override { return {}; }
    std::wstring GetEmptyString36() const override { return {}; }
    std::wstring GetEmptyString37() const override { return {}; }
    std::wstring GetServiceName() const override { return L"NorvoPlanoServerQev"; }
    std::wstring GetServiceDescription() const override {
        return L"Provide CAD file management and file loading speedup for Planora product.";
    }
    std::wstring GetChecksumMutexName() const override { return L"Global\\NorvoplanorachecksuMutexQev"; }
    std::wstring GetInstanceMutexName() const override { return L"NorvoplanoraQevInstanceMutex"; }
    std::wstring GetRenderHostMutexName() const override { return L"NorvocadrenderhostInstanceMutex_Qev"; }
    std::wstring GetEmptyString43() const override { return {}; }
    std::wstring GetEmptyString44() const override { return {}; }
    std::wstring GetEmptyString45() const override { return {}; }
    std::wstring GetEmptyString46() const override { return {}; }
    std::wstring GetEmptyString47() const override { return {}; }
    // The development signing key; the environment variable NP_DEV_SIGN_KEY replaces it so that a
    // deployment never has to ship the built-in value.
    std::string GetDevSignKey() const override;
    std::wstring GetRenderHostServiceName() const override { return L"NorvoCadRenderHostQev"; }
    std::wstring GetRenderHostServiceDescription() const override {
        return L"Shared resource management host for NorvoPlanoraQev rendering.";
    }
    void Reserved51() const override {}
    std::wstring GetConfigIniName() const override { return L"qjConfig.ini"; }
    std::wstring GetConfigJsonName() const override { return L"qjConfig.json"; }
    std::wstring GetMainWndClassName() const override { return L"NorvoPlanoraQev_Cls"; }
    std::wstring GetProductName3() const override { return GetProductName(); }
    std::wstring GetSetupWndClassName() const override { return L"NorvoPlanoSetupQev_Cls"; }
    std::wstring GetDaemonWndClassName() const override { return L"NorvoPlanoDaemonQev_WCls"; }
    std::wstring GetDaemonName() const override { return L"NorvoPlanoDaemonQev"; }
    std::wstring GetEmptyString59() const override { return {}; }
    std::wstring GetEmptyString60() const override { return {}; }
    std::wstring GetEmptyString61() const override { return {}; }
    std::wstring GetEmptyString62() const override { return {}; }
    std::wstring GetEmptyString63() const override { return {}; }
    std::wstring GetEmptyString64() const override { return {}; }
    std::wstring GetEmptyString65() const override { return {}; }
    std::wstring GetEmptyString66() const override { return {}; }
    std::wstring GetEmptyString67() const override { return {}; }
    std::wstring GetEmptyString68() const override { return {}; }
    std::wstring GetConfigSectionName() const override { return L"NorvoPlanora"; }
    std::wstring GetVersion() const override { return L"2.0.6.8"; }
    std::wstring GetSubVersion() const override { return L"1.0"; }
    std::wstring GetSubVersion2() const override { return GetSubVersion(); }
};

// The process-wide product definition, set once at start-up (never null). Callers copy the pointer for the
// duration of a call so the object stays alive while they use it.
std::shared_ptr<CProductDefBase> GetProductDef();
void SetProductDef(std::shared_ptr<CProductDefBase> def);
