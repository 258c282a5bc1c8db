/*
 * Checks that the installed hook set is program-wide state, with unset hooks answering null or 0
 * and a set one being called through.
 */
#include "view/CadDocHosts.h"

#include <gtest/gtest.h>

namespace {

TEST(CadDocHosts, WithoutTheViewerEachHookAnswersEmptyAndWithItTheInstalledOne) {
    InstallCadDocHosts({});
    EXPECT_EQ(CreateCadDocTab(), nullptr);
    EXPECT_EQ(CreateCadProgressPopup(nullptr), nullptr);
    EXPECT_EQ(SaveDocumentThroughHost(nullptr), 0);

    int saves = 0;
    TCadDocHosts hosts;
    hosts.saveDocument = [&](CCadDoc*) {
        ++saves;
        return 1;
    };
    InstallCadDocHosts(hosts);
    EXPECT_EQ(SaveDocumentThroughHost(nullptr), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(CreateCadDocTab(), nullptr) << "hooks not installed stay empty";
    // The save hook holds a reference to the local saves, so it must be uninstalled before this
    // scope ends.
    InstallCadDocHosts({});
}

}  // namespace
