#include "app/ProductUrlDef.h"

#include <mutex>

#include "app/PathHelpers.h"
#include "platform/core/Path.h"

TUrlHosts CQJProductUrlDef::TestHosts() {
    return {L"https://api-test.norvoplanora.com", L"https://account-test.norvoplanora.com",
            L"http://report-test.norvoplanora.com", L"https://download.norvoplanora.com",
            L"https://www-test.norvoplanora.com"};
}

TUrlHosts CQJProductUrlDef::ProductionHosts() {
    return {L"https://api.norvoplanora.com", L"https://account.norvoplanora.com",
            L"http://report.norvoplanora.com", L"https://download.norvoplanora.com",
            L"https://www.norvoplanora.com"};
}

CQJProductUrlDef::CQJProductUrlDef()
    : CQJProductUrlDef(PathFileExistsW(GetExeDirPath(L"dev.data").c_str()) ? TestHosts()
                                                                           : ProductionHosts()) {}

CQJProductUrlDef::CQJProductUrlDef(const TUrlHosts& hosts) {
    Fill(hosts);
}

void CQJProductUrlDef::Fill(const TUrlHosts& hosts) {
    m_upgrade = hosts.api + L"/cloud/v1/api/upgrade";
    m_reportLog = hosts.log + L"/v1/log";
    m_cloudActive = hosts.api + L"/customer/cloud/active";
    m_appCloud = hosts.api + L"/app/cloud";
    m_appConfig = hosts.api + L"/app/config";
    m_dumpUpload = hosts.api + L"/customer/dump/upload";
    m_logout = hosts.api + L"/account/v1/api/passport/logout";
    m_loginPage = hosts.account + L"/login_pic";
    m_userInfo = hosts.api + L"/account/v1/api/user/info";
    m_support = hosts.api + L"/customer/support";
    m_bindPhonePage = hosts.account + L"/bind_phone_pic";
    m_userBindList = hosts.api + L"/account/v1/api/user/bind/list";
    m_interestsPage = hosts.account + L"/pic-interests";
    m_protocol = ProductionHosts().site + L"/protocol/";
    m_setupPage = hosts.account + L"/setup/?";
    m_qqLogin = hosts.api + L"/third/qq/login/connect?";
    m_mobileLoginSelect = hosts.api + L"/account/v1/api/mobile/login/sel";
    m_wxQrLogin = hosts.api + L"/third/wx/qrcode/login";
    m_wxQrLoginNotice = hosts.api + L"/third/wx/qrcode/login/notice";
    m_authCode = hosts.api + L"/account/v1/api/auth/code";
    m_smsCode = hosts.api + L"/third/phone/sms/code";
    m_mobileLogin = hosts.api + L"/account/v3/mobile/login";
    m_passportLogin = hosts.api + L"/account/v3/passport/login";
    m_forgetPwdStep1 = hosts.api + L"/account/v1/api/forgetpwd/step/first?";
    m_forgetPwdStep2 = hosts.api + L"/account/v1/api/forgetpwd/step/second?";
    m_forgetPwdSubmit = hosts.api + L"/account/v1/api/forgetpwd/step/submit?";
    m_register = hosts.api + L"/account/v1/api/register";
    m_userBind = hosts.api + L"/account/v1/api/user/bind";
    m_passportLoginBind = hosts.api + L"/account/v3/passport/login/bind";
    m_uploadPolicy = hosts.api + L"/uoss/client/v1/upload/policy";
    m_taskStatus = hosts.api + L"/uoss/client/v1/task/status";
    m_fontDownload = hosts.download + L"/download/cadqz/Fonts/";
    m_stsToken = hosts.api + L"/uoss/client/v1/sts/token";
    m_taskResume = hosts.api + L"/uoss/client/task/resume";
    m_convertStatus = hosts.api + L"/uoss/client/v1/task/status";
    m_taskCancel = hosts.api + L"/uoss/client/v1/task/cancel";
    m_anonymousLogin = hosts.api + L"/third/anonymous";
    m_uninstallPage = hosts.site + L"/qzmg/uninstall.html";
}

std::wstring CQJProductUrlDef::GetUpgradeUrl() const {
    return m_upgrade;
}
std::wstring CQJProductUrlDef::GetReportLogUrl() const {
    return m_reportLog;
}
std::wstring CQJProductUrlDef::GetCloudActiveUrl() const {
    return m_cloudActive;
}
std::wstring CQJProductUrlDef::GetAppCloudUrl() const {
    return m_appCloud;
}
std::wstring CQJProductUrlDef::GetAppConfigUrl() const {
    return m_appConfig;
}
std::wstring CQJProductUrlDef::GetBlankUrlA() const {
    return {};
}
std::wstring CQJProductUrlDef::GetDumpUploadUrl() const {
    return m_dumpUpload;
}
std::wstring CQJProductUrlDef::GetBlankUrlB() const {
    return {};
}
std::wstring CQJProductUrlDef::GetLogoutUrl() const {
    return m_logout;
}
std::wstring CQJProductUrlDef::GetLoginPageUrl() const {
    return m_loginPage;
}
std::wstring CQJProductUrlDef::GetUserInfoUrl() const {
    return m_userInfo;
}
std::wstring CQJProductUrlDef::GetSupportUrl() const {
    return m_support;
}
std::wstring CQJProductUrlDef::GetHomePageUrl() const {
    return ProductionHosts().site;
}
std::wstring CQJProductUrlDef::GetBindPhonePageUrl() const {
    return m_bindPhonePage;
}
std::wstring CQJProductUrlDef::GetUserBindListUrl() const {
    return m_userBindList;
}
std::wstring CQJProductUrlDef::GetInterestsPageUrl() const {
    return m_interestsPage;
}
std::wstring CQJProductUrlDef::GetProtocolUrl() const {
    return m_protocol;
}
std::wstring CQJProductUrlDef::GetSetupPageUrl() const {
    return m_setupPage;
}
std::wstring CQJProductUrlDef::GetQqLoginUrl() const {
    return m_qqLogin;
}
std::wstring CQJProductUrlDef::GetMobileLoginSelectUrl() const {
    return m_mobileLoginSelect;
}
std::wstring CQJProductUrlDef::GetWxQrLoginUrl() const {
    return m_wxQrLogin;
}
std::wstring CQJProductUrlDef::GetWxQrLoginNoticeUrl() const {
    return m_wxQrLoginNotice;
}
std::wstring CQJProductUrlDef::GetAuthCodeUrl() const {
    return m_authCode;
}
std::wstring CQJProductUrlDef::GetSmsCodeUrl() const {
    return m_smsCode;
}
std::wstring CQJProductUrlDef::GetMobileLoginUrl() const {
    return m_mobileLogin;
}
std::wstring CQJProductUrlDef::GetPassportLoginUrl() const {
    return m_passportLogin;
}
std::wstring CQJProductUrlDef::GetForgetPwdStep1Url() const {
    return m_forgetPwdStep1;
}
std::wstring CQJProductUrlDef::GetForgetPwdStep2Url() const {
    return m_forgetPwdStep2;
}
std::wstring CQJProductUrlDef::GetForgetPwdSubmitUrl() const {
    return m_forgetPwdSubmit;
}
std::wstring CQJProductUrlDef::GetRegisterUrl() const {
    return m_register;
}
std::wstring CQJProductUrlDef::GetUserBindUrl() const {
    return m_userBind;
}
std::wstring CQJProductUrlDef::GetPassportLoginBindUrl() const {
    return m_passportLoginBind;
}
std::wstring CQJProductUrlDef::GetUploadPolicyUrl() const {
    return m_uploadPolicy;
}
std::wstring CQJProductUrlDef::GetTaskStatusUrl() const {
    return m_taskStatus;
}
std::wstring CQJProductUrlDef::GetFontDownloadUrl() const {
    return m_fontDownload;
}
std::wstring CQJProductUrlDef::GetStsTokenUrl() const {
    return m_stsToken;
}
std::wstring CQJProductUrlDef::GetTaskResumeUrl() const {
    return m_taskResume;
}
std::wstring CQJProductUrlDef::GetConvertStatusUrl() const {
    return m_convertStatus;
}
std::wstring CQJProductUrlDef::GetTaskCancelUrl() const {
    return m_taskCancel;
}
std::wstring CQJProductUrlDef::GetAnonymousLoginUrl() const {
    return m_anonymousLogin;
}
std::wstring CQJProductUrlDef::GetUninstallPageUrl() const {
    return m_uninstallPage;
}

std::shared_ptr<CQJProductUrlDef> GetProductUrlDef() {
    static std::once_flag once;
    static std::shared_ptr<CQJProductUrlDef> instance;
    std::call_once(once, [] { instance = std::make_shared<CQJProductUrlDef>(); });
    return instance;
}
