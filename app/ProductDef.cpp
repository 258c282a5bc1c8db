#include "app/ProductDef.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

std::wstring FormatUninstallKey(const std::wstring& prefix, const std::wstring& suffix) {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + prefix + L"Planora" + suffix;
}

std::wstring FormatAppPathsKey(const std::wstring& prefix, const std::wstring& suffix) {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + prefix + L"Planora" + suffix +
           L".exe";
}

std::string CQJProductDef::GetDevSignKey() const {
    // A 32-character key is the only accepted form; anything else falls back to the built-in default.
    if (const char* env = std::getenv("NP_DEV_SIGN_KEY"); env && std::string(env).size() == 32) {
        return env;
    }
    return "Qv7rT2mXk9LpZ4sWn8YdH3cJf6BgA1eU";
}

namespace {
std::mutex g_productDefLock;
std::shared_ptr<CProductDefBase> g_productDef;
}  // namespace

std::shared_ptr<CProductDefBase> GetProductDef() {
    std::lock_guard lock(g_productDefLock);
    // Helpers used before start-up (tools, tests) see this edition's definition.
    if (!g_productDef) {
        g_productDef = std::make_shared<CQJProductDef>();
    }
    return g_productDef;
}

void SetProductDef(std::shared_ptr<CProductDefBase> def) {
    std::lock_guard lock(g_productDefLock);
    g_productDef = std::move(def);
}
