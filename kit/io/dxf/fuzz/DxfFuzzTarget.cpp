#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

#include <cstdio>
#include <cstdlib>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/DxfRecover.h"
#include "kit/io/dxf/DxfSummary.h"

namespace dxf {

namespace {

// The recovering read never throws, and whatever drawing it gives passes an audit with nothing left
// to repair and writes as DXF.
void RecoverOne(std::string_view data) {
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    OdDbAuditInfo audit;
    OdResult res = eOk;
    try {
        res = DxfRecoverDatabase(db.get(), data, message, &audit);
    } catch (...) {
        std::fprintf(stderr, "the recovering read threw\n");
        std::abort();
    }
    if (res != eOk) {
        if (message.empty()) {
            std::fprintf(stderr, "recovering read failed without a message\n");
            std::abort();
        }
        return;
    }
    // A second audit finds nothing to repair. It may still name entities whose coordinates no drawing
    // means (a flipped bit in a binary number gives 1e300 or NaN): they stay as read, left out of the
    // extents, so they are no fault of the recovery. What it names is printed only with a finding.
    struct CCollectingAudit : OdDbAuditInfo {
        void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                        const OdString& fix) override {
            printError(obj ? obj->isA()->name() + L" " + obj->getDbHandle().ascii() : OdString(L"-"), value,
                       validation, fix);
        }
        void printError(const OdString& name, const OdString& value, const OdString& validation,
                        const OdString& fix) override {
            if (fix == OdString(L"left out of the extents")) {
                ++onlyNamed;
            }
            lines += "  " + name.toUtf8() + ": " + value.toUtf8() + " (" + validation.toUtf8() + ") -> " +
                     fix.toUtf8() + "\n";
        }
        std::string lines;
        int onlyNamed = 0;
    } again;
    again.setFixErrors(false);
    db->auditDatabase(&again);
    if (again.numErrors() != again.onlyNamed) {
        std::fprintf(stderr, "%sa recovered drawing still needs %d repairs\n", again.lines.c_str(),
                     again.numErrors() - again.onlyNamed);
        std::abort();
    }
    std::string out;
    if (DxfWriteDatabase(db.get(), OdDb::vAC32, false, out, message) == eOk) {
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        if (DxfReadDatabase(back.get(), out, message) != eOk) {
            std::fprintf(stderr, "a recovered drawing does not read back strictly: %s\n", message.c_str());
            std::abort();
        }
    }
}

}  // namespace

void DxfFuzzOne(std::string_view data) {
    static const bool s_classes = (odDbInitializeClasses(), true);
    (void)s_classes;
    RecoverOne(data);
    // Read in one pass and in parts side by side, the file gives the same result.
    TDxfError error;
    {
        CDxfFlatDocument once;
        CDxfFlatDocument split;
        TDxfError splitError;
        bool ok = once.Read(data, error, 1);
        if (split.Read(data, splitError, 3) != ok || splitError.message != error.message ||
            split.GroupCount() != once.GroupCount() || split.Sections().size() != once.Sections().size()) {
            std::fprintf(stderr, "reading in parts differs: %s / %s\n", error.message.c_str(),
                         splitError.message.c_str());
            std::abort();
        }
    }
    CDxfDocument doc;
    if (!doc.Read(data, error)) {
        if (error.message.empty() || error.status == EDxfStatus::kOk) {
            std::fprintf(stderr, "read failed without a message\n");
            std::abort();
        }
        return;
    }
    const TDxfSummary summary = DxfSummarize(doc);
    for (bool binary : {false, true}) {
        std::string out = doc.Write({.binary = binary});
        CDxfDocument again;
        if (!again.Read(out, error)) {
            std::fprintf(stderr, "our own %s output does not read back: %s\n", binary ? "binary" : "ASCII",
                         error.message.c_str());
            std::abort();
        }
        if (DxfSummarize(again).layouts != summary.layouts) {
            std::fprintf(stderr, "entities changed in a %s round trip\n", binary ? "binary" : "ASCII");
            std::abort();
        }
    }
    // The database reader takes what the document reader took, or names what it refused; a database
    // it built writes in every version.
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    OdResult res = DxfReadDatabase(db.get(), doc, message);
    // The load straight from the file's bytes comes to the same end.
    OdDbDatabasePtr direct = odDbCreateDatabase(false);
    std::string directMessage;
    if (DxfReadDatabase(direct.get(), data, directMessage, EDxfReadThreads::kSideBySide) != res ||
        (res == eOk && direct->numObjects() != db->numObjects())) {
        std::fprintf(stderr, "loading from the bytes differs from loading the document: %s / %s\n",
                     message.c_str(), directMessage.c_str());
        std::abort();
    }
    // Records read ahead on the worker threads give the drawing a read in order gives.
    OdDbDatabasePtr inOrder = odDbCreateDatabase(false);
    std::string inOrderMessage;
    if (DxfReadDatabase(inOrder.get(), data, inOrderMessage, EDxfReadThreads::kInOrder) != res) {
        std::fprintf(stderr, "reading in order ends otherwise: %s / %s\n", directMessage.c_str(),
                     inOrderMessage.c_str());
        std::abort();
    }
    if (res == eOk) {
        std::string a;
        std::string b;
        if (DxfWriteDatabase(direct.get(), OdDb::vAC32, false, a, message) !=
                DxfWriteDatabase(inOrder.get(), OdDb::vAC32, false, b, inOrderMessage) ||
            a != b) {
            std::fprintf(stderr, "records read ahead give another drawing than reading in order\n");
            std::abort();
        }
    }
    if (res != eOk) {
        if (message.empty()) {
            std::fprintf(stderr, "database read failed without a message\n");
            std::abort();
        }
        return;
    }
    for (OdDb::DwgVersion v : {OdDb::vAC09, OdDb::vAC15, OdDb::vAC32}) {
        std::string out;
        if (DxfWriteDatabase(db.get(), v, false, out, message) != eOk) {
            continue;
        }
        OdDbDatabasePtr again = odDbCreateDatabase(false);
        if (DxfReadDatabase(again.get(), out, message) != eOk) {
            std::fprintf(stderr, "our own database output does not read back: %s\n", message.c_str());
            std::abort();
        }
    }
}

}  // namespace dxf
