// Arc-aligned and remote texts, which the kit models from DXF alone, go into DWG as proxy records that
// carry their DXF groups, read back from DWG as such proxies, and come out of those into DXF as the
// texts they were.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <string>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

// The adjacent literals join into one text, so a number cut between two lines, such as "330." and
// "0", reads as 330.0. Handles are hexadecimal, and the seed 200 lies above A0 and A1. Group 3 of
// the arc text has an empty value whose blank line must stay: DXF pairs a code line with a value
// line, and dropping one would shift all pairs after it.
const std::string kTexts =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n9\n$HANDSEED\n5\n200\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n5\n2\n70\n1\n0\nLAYER\n5\n10\n100\nAcDbSymbolTableRecord\n100"
    "\n"
    "AcDbLayerTableRecord\n2\nNotes\n70\n0\n62\n3\n6\nContinuous\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nRTEXT\n5\nA0\n100\nAcDbEntity\n8\nNotes\n100\nRText\n10\n-3.0\n20\n7.5\n30\n0.0\n50\n1.25\n40\n0."
    "75\n7\n"
    "Standard\n70\n3\n1\n$(edtime,$(getvar,date),DD.MO.YYYY)\n"
    "0\nARCALIGNEDTEXT\n5\nA1\n100\nAcDbEntity\n8\nNotes\n100\nAcDbArcAlignedText\n1\n沿弧文字\n2\nsimsun\n3"
    "\n\n"
    "7\nStandard\n10\n-20.0\n20\n5.0\n30\n0.0\n40\n12.0\n41\n1.1\n42\n2.0\n43\n0.25\n44\n1.5\n45\n0.0\n46\n0."
    "75\n"
    "50\n200.0\n51\n330."
    "0\n70\n0\n71\n1\n72\n1\n73\n1\n74\n0\n75\n1\n76\n0\n77\n134\n78\n2\n79\n0\n90\n256\n280\n0\n"
    "0\nENDSEC\n0\nEOF\n";

class DwgArcAndRemoteText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { odDbInitializeClasses(); }
    // A failed read is recorded with its message, yet the database is still returned, because
    // gtest's ASSERT macros cannot be used in a function that returns a value. Tests therefore
    // assert on the objects they fetch.
    static OdDbDatabasePtr ReadDxf(std::string_view data) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        EXPECT_EQ(dxf::DxfReadDatabase(db.get(), data, message), eOk) << message;
        return db;
    }
    // The entities keep their handles through DWG and DXF, so the same number finds them in the
    // source, in the DWG read back and in the final DXF.
    static OdDbObjectPtr At(OdDbDatabase* db, std::uint64_t handle) {
        return db->getOdDbObjectId(OdDbHandle(handle)).openObject();
    }
};

TEST_F(DwgArcAndRemoteText, ThroughDwgTheyComeBackIntoDxfAsTheyWere) {
    OdDbDatabasePtr source = ReadDxf(kTexts);
    // The source has to hold the real text classes from the start; otherwise finding them at the
    // end would prove nothing about the way back out of a proxy.
    ASSERT_TRUE(RText::cast(At(source.get(), 0xA0)));
    ASSERT_TRUE(OdDbArcAlignedText::cast(At(source.get(), 0xA1)));
    struct TClass {
        std::uint64_t handle;
        const wchar_t* dxfName;
        const wchar_t* className;
    };
    const TClass classes[] = {{0xA0, L"RTEXT", L"RText"}, {0xA1, L"ARCALIGNEDTEXT", L"AcDbArcAlignedText"}};
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr dwg;
        // The same source is written again in the next round, so writing one release must leave it
        // fit for the others.
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), release, dwg));
        // In DWG: proxies naming their class, on their layer.
        for (const TClass& c : classes) {
            OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(At(dwg.get(), c.handle));
            // The handle is printed in decimal: 160 means A0 and 161 means A1.
            ASSERT_TRUE(proxy) << c.handle;
            EXPECT_EQ(proxy->originalDxfName(), OdString(c.dxfName));
            EXPECT_EQ(proxy->originalClassName(), OdString(c.className));
            EXPECT_EQ(dwg->symbolName(proxy->layerId()), L"Notes");
        }
        // Out of DWG into DXF, and read: the texts again, field for field.
        std::string out, message;
        // The DXF release stays the same whatever the DWG release was, so the rounds differ only
        // in their DWG leg.
        ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), OdDb::vAC32, false, out, message), eOk) << message;
        OdDbDatabasePtr back = ReadDxf(out);
        RTextPtr remote = RText::cast(At(back.get(), 0xA0));
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->contents(), L"$(edtime,$(getvar,date),DD.MO.YYYY)");
        EXPECT_EQ(remote->flags(), 3);
        EXPECT_TRUE(remote->point().isEqualTo(OdGePoint3d(-3, 7.5, 0)));
        // The remote text's group 50 is compared as the plain number in the file, unlike the arc
        // text's angles below.
        EXPECT_DOUBLE_EQ(remote->rotation(), 1.25);
        EXPECT_DOUBLE_EQ(remote->height(), 0.75);
        EXPECT_EQ(back->symbolName(remote->layerId()), L"Notes");
        OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::cast(At(back.get(), 0xA1));
        ASSERT_TRUE(arc);
        EXPECT_EQ(arc->textString(), L"沿弧文字");
        EXPECT_EQ(arc->fieldString(OdDbArcAlignedText::kFontName), L"simsun");
        EXPECT_TRUE(arc->center().isEqualTo(OdGePoint3d(-20, 5, 0)));
        EXPECT_DOUBLE_EQ(arc->radius(), 12);
        // The file gives degrees and the object holds radians: 200 becomes about 3.4907 and 330
        // about 5.7596. The conversions to and fro may round, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(arc->startAngle(), 200 * 3.14159265358979323846 / 180, 1e-12);
        EXPECT_NEAR(arc->endAngle(), 330 * 3.14159265358979323846 / 180, 1e-12);
        EXPECT_DOUBLE_EQ(arc->leftOffset(), 0.75);
        EXPECT_EQ(arc->alignment(), OdDbArcAlignedText::kFit);
        EXPECT_EQ(arc->fieldInt(OdDbArcAlignedText::kItalic), 1);
        EXPECT_EQ(arc->fieldInt(OdDbArcAlignedText::kCharset), 134);
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
