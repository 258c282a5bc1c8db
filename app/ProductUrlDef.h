// The program's web endpoints and pages. The test hosts are chosen when "dev.data" lies in the
// program folder, the production hosts otherwise; the paths are the same in both sets.
#pragma once

#include <memory>
#include <string>

struct TUrlHosts {
    std::wstring api;       // https web API
    std::wstring account;   // https account pages
    std::wstring log;       // http log reports
    std::wstring download;  // https downloads, one host in both sets
    std::wstring site;      // https product web site
};

class CQJProductUrlDef {
public:
    // Reads the marker once; the rows never change afterwards.
    CQJProductUrlDef();
    // With explicit hosts (tests, other deployments).
    explicit CQJProductUrlDef(const TUrlHosts& hosts);
    virtual ~CQJProductUrlDef() = default;

    virtual std::wstring GetUpgradeUrl() const;
    virtual std::wstring GetReportLogUrl() const;
    virtual std::wstring GetCloudActiveUrl() const;
    virtual std::wstring GetAppCloudUrl() const;
    virtual std::wstring GetAppConfigUrl() const;
    virtual std::wstring GetBlankUrlA() const;
    virtual std::wstring GetDumpUploadUrl() const;
    virtual std::wstring GetBlankUrlB() const;
    virtual std::wstring GetLogoutUrl() const;
    virtual std::wstring GetLoginPageUrl() const;
    virtual std::wstring GetUserInfoUrl() const;
    virtual std::wstring GetSupportUrl() const;
    virtual std::wstring GetHomePageUrl() const;
    virtual std::wstring GetBindPhonePageUrl() const;
    virtual std::wstring GetUserBindListUrl() const;
    virtual std::wstring GetInterestsPageUrl() const;
    virtual std::wstring GetProtocolUrl() const;
    virtual std::wstring GetSetupPageUrl() const;
    virtual std::wstring GetQqLoginUrl() const;
    virtual std::wstring GetMobileLoginSelectUrl() const;
    virtual std::wstring GetWxQrLoginUrl() const;
    virtual std::wstring GetWxQrLoginNoticeUrl() const;
    virtual std::wstring GetAuthCodeUrl() const;
    virtual std::wstring GetSmsCodeUrl() const;
    virtual std::wstring GetMobileLoginUrl() const;
    virtual std::wstring GetPassportLoginUrl() const;
    virtual std::wstring GetForgetPwdStep1Url() const;
    virtual std::wstring GetForgetPwdStep2Url() const;
    virtual std::wstring GetForgetPwdSubmitUrl() const;
    virtual std::wstring GetRegisterUrl() const;
    virtual std::wstring GetUserBindUrl() const;
    virtual std::wstring GetPassportLoginBindUrl() const;
    virtual std::wstring GetUploadPolicyUrl() const;
    virtual std::wstring GetTaskStatusUrl() const;
    virtual std::wstring GetFontDownloadUrl() const;
    virtual std::wstring GetStsTokenUrl() const;
    virtual std::wstring GetTaskResumeUrl() const;
    virtual std::wstring GetConvertStatusUrl() const;
    virtual std::wstring GetTaskCancelUrl() const;
    virtual std::wstring GetAnonymousLoginUrl() const;
    virtual std::wstring GetUninstallPageUrl() const;

    static TUrlHosts TestHosts();
    static TUrlHosts ProductionHosts();

private:
    void Fill(const TUrlHosts& hosts);

    std::wstring m_upgrade;
    std::wstring m_reportLog;
    std::wstring m_cloudActive;
    std::wstring m_appCloud;
    std::wstring m_appConfig;
    std::wstring m_dumpUpload;
    std::wstring m_logout;
    std::wstring m_loginPage;
    std::wstring m_userInfo;
    std::wstring m_support;
    std::wstring m_bindPhonePage;
    std::wstring m_userBindList;
    std::wstring m_interestsPage;
    std::wstring m_protocol;
    std::wstring m_setupPage;
    std::wstring m_qqLogin;
    std::wstring m_mobileLoginSelect;
    std::wstring m_wxQrLogin;
    std::wstring m_wxQrLoginNotice;
    std::wstring m_authCode;
    std::wstring m_smsCode;
    std::wstring m_mobileLogin;
    std::wstring m_passportLogin;
    std::wstring m_forgetPwdStep1;
    std::wstring m_forgetPwdStep2;
    std::wstring m_forgetPwdSubmit;
    std::wstring m_register;
    std::wstring m_userBind;
    std::wstring m_passportLoginBind;
    std::wstring m_uploadPolicy;
    std::wstring m_taskStatus;
    std::wstring m_fontDownload;
    std::wstring m_stsToken;
    std::wstring m_taskResume;
    std::wstring m_convertStatus;
    std::wstring m_taskCancel;
    std::wstring m_anonymousLogin;
    std::wstring m_uninstallPage;
};

// The shared instance made at start-up (made on first use when the start-up has not run).
std::shared_ptr<CQJProductUrlDef> GetProductUrlDef();
