// The converter's tests read and write real drawings: the kit is set up once for the whole program, as
// the converter's run sets it up.
#include <gtest/gtest.h>

#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"

namespace {

class KitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
    }
};
const auto* const g_kitEnvironment = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace
