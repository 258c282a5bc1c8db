// The program's classes inside the kit's class registry: reactors, audit reports and the drawing context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDatabaseReactor.h"
#include "platform/core/DebugOutput.h"

namespace {

// Registers for the length of a test and deletes the registration afterwards, as a work mode does.
template <class T>
struct TRegistered {
    TRegistered() { T::rxInit(); }
    ~TRegistered() { T::rxUninit(); }
};

OdResult ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const OdError& error) {
        return error.code();
    }
    return eOk;
}

TEST(KitClasses, RegisteringTwiceAndCreatingUnregisteredFail) {
    EXPECT_EQ(ErrorOf([] { CQZGiContextForDbDatabase::CreateObject(); }), OdResult(255));
    TRegistered<CQZGiContextForDbDatabase> context;
    EXPECT_EQ(ErrorOf([] { CQZGiContextForDbDatabase::rxInit(); }), OdResult(314));
    CQZGiContextForDbDatabasePtr made = CQZGiContextForDbDatabase::CreateObject();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKindOf(OdGiContextForDbDatabase::desc()));
    EXPECT_EQ(made->isA()->name(), OdString(L"CQZGiContextForDbDatabase"));
}

TEST(KitClasses, DatabaseReactorReportsEachKindOfChange) {
    TRegistered<CQZDatabaseReactor> registered;
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    CQZDatabaseReactorPtr reactor = CQZDatabaseReactor::CreateObject();
    std::vector<std::pair<const OdRxObject*, int>> events;
    reactor->SetCallback([&](const OdRxObject* object, QZDatabaseReactorType type) {
        events.emplace_back(object, static_cast<int>(type));
    });
    db->addReactor(reactor.get());

    OdDbLinePtr line = OdDbLine::createObject();
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    space->appendOdDbEntity(line.get());
    line->erase(true);
    line->erase(false);
    db->setTEXTQLTY(30);
    db->removeReactor(reactor.get());

    auto has = [&](const OdRxObject* object, int type) {
        return std::find(events.begin(), events.end(), std::make_pair(object, type)) != events.end();
    };
    const OdRxObject* lineObject = line.get();
    EXPECT_TRUE(has(lineObject, kQZObjectAppended));
    EXPECT_TRUE(has(lineObject, kQZObjectErased));
    EXPECT_TRUE(has(lineObject, kQZObjectUnErased));
    EXPECT_TRUE(has(nullptr, kQZHeaderSysVarChanged));
}

TEST(KitClasses, DrawingContextAnswersItsSettings) {
    TRegistered<CQZGiContextForDbDatabase> registered;
    CQZGiContextForDbDatabasePtr context = CQZGiContextForDbDatabase::CreateObject();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    db->setTEXTQLTY(42);
    context->setDatabase(db.get());
    EXPECT_EQ(context->textQuality(), 42u);
    context->textQualityOverride = 75;
    EXPECT_EQ(context->textQuality(), 75u);
    EXPECT_EQ(context->lineWeightConfiguration(OdGiContext::kPointLineWeight), 1u);
    context->pointLineWeight = 0;
    EXPECT_EQ(context->lineWeightConfiguration(OdGiContext::kPointLineWeight), 0u);
    EXPECT_EQ(context->lineWeightConfiguration(OdGiContext::kLineCapStyle), 2u);
    EXPECT_EQ(context->lineWeightConfiguration(OdGiContext::kLineJoinStyle), 2u);
    EXPECT_EQ(context->lineWeightConfiguration(OdGiContext::LineWeightStyle(3)), 0u);
    // The kit's devices ask the context through its own interface.
    const OdGiContext* asKit = context.get();
    context->lineCapStyle = 0;
    EXPECT_EQ(asKit->lineWeightConfiguration(OdGiContext::kLineCapStyle), 0u);
    EXPECT_EQ(asKit->textQuality(), 75u);
}

TEST(KitClasses, AuditErrorsReachTheDebugLogInTheirTwoForms) {
    const auto file =
        std::filesystem::temp_directory_path() / ("kithost_audit_" + std::to_string(::getpid()));
    std::filesystem::remove(file);
    np::SetDebugOutputSink(np::DebugSink::File, file.string());
    const bool before = IsKitDebugLogOn();
    SetKitDebugLogOn(true);
    auto audit = CreateAuditInfo();
    EXPECT_TRUE(audit->fixErrors());
    EXPECT_EQ(audit->getPrintDest(), OdDbAuditInfo::kSilent);
    audit->printError(L"LAYER 7", L"bad", L"valid", L"0");
    OdDbLinePtr line = OdDbLine::createObject();
    audit->printError(static_cast<const OdDbObject*>(line.get()), L"v", L"w", L"d");
    audit->printInfo(L"ignored");
    SetKitDebugLogOn(before);
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(
        text.str(),
        "Planora--AuditInfo report error--Name:LAYER 7 Value:bad Validation:valid DefaultValue:0\r\n"
        "Planora--AuditInfo report error--Object name:AcDbLine Value:v Validation:w DefaultValue:d\r\n");
    std::filesystem::remove(file);
}

}  // namespace
