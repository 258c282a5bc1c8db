#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"

namespace kit::dwg::test {

// Writes db as a DWG of `release` and reads it back into `back`: the write and the read succeed, and the
// read skips nothing and reads every object exactly.
inline ::testing::AssertionResult writeAndReadBackDwg(OdDbDatabase* db, OdDb::DwgVersion release,
                                                      OdDbDatabasePtr& back) {
    std::vector<std::uint8_t> out;
    OdString message;
    if (odDwgWriteDatabase(db, release, out, &message) != eOk)
        return ::testing::AssertionFailure() << "write: " << message.toUtf8();
    back = OdDbDatabase::createObject();
    DwgReadReport report;
    if (odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report) != eOk)
        return ::testing::AssertionFailure() << "the written file does not read back";
    if (!report.skipped.empty())
        return ::testing::AssertionFailure() << "skipped: " << report.skipped.front();
    if (!report.inexact.empty())
        return ::testing::AssertionFailure() << "inexact: " << report.inexact.front();
    return ::testing::AssertionSuccess();
}

}  // namespace kit::dwg::test
