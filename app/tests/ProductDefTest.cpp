/*
 * Checks the product strings, and above all that the registry keys are built from virtual getters.
 * COtherEdition replaces just the two edition keys, and the full registry paths change with it
 * although the functions returning them are inherited. The other test fixes strings that several
 * getters have to return alike.
 */
#include "app/ProductDef.h"

#include <gtest/gtest.h>

namespace {

// An edition that overrides only its own two keys.
class COtherEdition : public CQJProductDef {
public:
    // The two arguments go on either side of "Planora", which gives XPlanoraY; the App Paths key
    // also gets ".exe" at its end.
    std::wstring GetEditionUninstallKey() const override { return FormatUninstallKey(L"X", L"Y"); }
    std::wstring GetEditionAppPathsKey() const override { return FormatAppPathsKey(L"X", L"Y"); }
};

TEST(ProductDef, RegistryKeysFollowTheEditionThroughTheVirtualCall) {
    std::shared_ptr<CProductDefBase> def = std::make_shared<CQJProductDef>();
    EXPECT_EQ(def->GetUninstallRegKey(),
              L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvoPlanoraQev");
    EXPECT_EQ(def->GetAppPathsRegKey(),
              L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\NorvoPlanoraQev.exe");
    // Held through the base class, so the calls below reach the overrides only by virtual
    // dispatch.
    std::shared_ptr<CProductDefBase> other = std::make_shared<COtherEdition>();
    EXPECT_EQ(other->GetUninstallRegKey(),
              L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\XPlanoraY");
    EXPECT_EQ(other->GetAppPathsRegKey(),
              L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\XPlanoraY.exe");
}

TEST(ProductDef, RepeatedSlotsAgreeAndEmptySlotsAreEmpty) {
    const CQJProductDef def;
    EXPECT_EQ(def.GetProductName(), L"Pictora");
    EXPECT_EQ(def.GetProductName2(), def.GetProductName());
    EXPECT_EQ(def.GetProductName3(), def.GetProductName());
    EXPECT_EQ(def.GetProductId2(), def.GetProductId());
    EXPECT_EQ(def.GetSubVersion(), L"1.0");
    EXPECT_EQ(def.GetSubVersion2(), L"1.0");
    EXPECT_TRUE(def.GetEmptyString33().empty());
    EXPECT_TRUE(def.GetEmptyString68().empty());
    EXPECT_EQ(def.GetChecksumMutexName(), L"Global\\NorvoplanorachecksuMutexQev");
    EXPECT_EQ(def.GetDevSignKey().size(), 32u);
}

}  // namespace
