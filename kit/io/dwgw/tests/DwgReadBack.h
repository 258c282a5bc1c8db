#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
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

// The oldest file release whose modeler data the text's holds all of: 2000 for the modeler's release 400,
// 2004 for 20800, 2007 for 21200, 2010 for 21500, else 2013.
inline OdDb::DwgVersion releaseHolding(const std::string& sat) {
    const long modeler = std::strtol(sat.c_str(), nullptr, 10);
    return modeler < 20800 ? OdDb::vAC15 : modeler < 21200 ? OdDb::vAC18 : modeler < 21500 ? OdDb::vAC21
                                          : modeler < 21800 ? OdDb::vAC24
                                                            : OdDb::vAC27;
}

// Modeler data's text as tokens, numbers as their values: the same data whichever form (SAT text, SAB)
// and spelling of numbers they went through. The product line (whose date a change of form may fill or
// empty) and the end marker (the binary form always has one, the text of the CAD program's files none)
// are left out.
inline std::vector<std::string> modelerTextTokens(const std::string& sat) {
    std::istringstream in(sat);
    std::vector<std::string> out;
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i == 1 && !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '@'))
            continue;
        std::istringstream words(line);
        for (std::string t; words >> t;) {
            if (t.rfind("End-of-", 0) == 0)
                return out;
            char* end = nullptr;
            const double d = std::strtod(t.c_str(), &end);
            if (end && *end == 0 && !t.empty()) {
                std::ostringstream n;
                n.precision(17);
                n << d;
                t = n.str();
            }
            out.push_back(t);
        }
    }
    return out;
}

}  // namespace kit::dwg::test
