// The \M+nXXXX escape gives the same characters whether the text comes from a DWG file or from its
// DXF twin. None of the shared drawings carries the escape, so the twins are made here with our own
// writers: one drawing saved as DWG and as DXF (2000, code page ANSI_1252, as older files that needed
// the escape were), both read back through the file registry.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbCodePages.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbMText.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfFileFormat.h"
#include "platform/core/Process.h"

namespace {

// One escape per code page of the table, each with the character its two bytes stand for there.
struct TEscapeCase {
    const wchar_t* escape;
    const wchar_t* character;
};
constexpr TEscapeCase kEscapes[] = {
    {L"\\M+193FA", L"\u65E5"},     // Shift-JIS 93 FA: 日
    {L"\\M+2A4A4", L"\u4E2D"},     // Big5 A4 A4: 中
    {L"\\M+3B0A1", L"\uAC00"},     // Wansung B0 A1: 가
    {L"\\M+48861", L"\uAC00"},     // Johab 88 61: 가
    {L"\\M+5D6D0", L"\u4E2D"},     // GBK D6 D0: 中
    {L"\\M+50041", L"A"},          // one byte when the high byte is zero
    {L"\\M+500C4", L"\uFFFD"},     // a lead byte alone is no character
    {L"\\M+61234", L"\\M+61234"},  // no code page has the digit 6: the text stays as it is
};

std::wstring ContentsOf(OdDbDatabase* db, const OdDbObjectId& id) {
    auto mtext = OdDbMText::cast(db->getOdDbObjectId(id.getHandle()).openObject().get());
    return mtext.isNull() ? std::wstring(L"<missing>") : std::wstring(mtext->contents().c_str());
}

TEST(DwgDxfTwins, MultibyteEscapeGivesTheSameCharactersFromDwgAndDxf) {
    odDbInitializeClasses();
    odRegisterDwgFormat();
    odRegisterDwgWriteFormat();
    odRegisterDxfFormat();

    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    db->setDWGCODEPAGE(L"ANSI_1252");
    std::vector<OdDbObjectId> ids;
    {
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        for (const TEscapeCase& c : kEscapes) {
            OdSmartPtr<OdDbMText> mtext = OdDbMText::createObject();
            mtext->setContents(OdString((std::wstring(L"a") + c.escape + L"b").c_str()));
            ids.push_back(model->appendOdDbEntity(mtext.get()));
        }
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("np-mescape-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    const std::string dwgPath = (dir / "twin.dwg").string();
    const std::string dxfPath = (dir / "twin.dxf").string();
    ASSERT_EQ(db->writeFile(OdString::fromUtf8(dwgPath), OdDb::kDwg, OdDb::vAC15), eOk);
    ASSERT_EQ(db->writeFile(OdString::fromUtf8(dxfPath), OdDb::kDxf, OdDb::vAC15), eOk);

    OdDbDatabasePtr fromDwg = OdDbDatabase::createObject();
    OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
    ASSERT_EQ(odDbReadDrawingFile(fromDwg.get(), OdString::fromUtf8(dwgPath)), eOk);
    ASSERT_EQ(odDbReadDrawingFile(fromDxf.get(), OdString::fromUtf8(dxfPath)), eOk);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const TEscapeCase& c = kEscapes[i];
        SCOPED_TRACE(testing::Message() << "escape " << i);
        const std::wstring dwgText = ContentsOf(fromDwg.get(), ids[i]);
        EXPECT_EQ(dwgText, std::wstring(L"a") + c.character + L"b");
        EXPECT_EQ(ContentsOf(fromDxf.get(), ids[i]), dwgText);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

#endif
