#pragma once
// What tests of the title-block drawings share: their records read as JSON (the tests link JsonCpp), and
// a drawing file read back strictly.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "kit/db/DbDatabase.h"

namespace np::test {

inline Json::Value ParseRecord(const std::string& text) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    return root;
}

inline OdDbDatabasePtr ReadDrawing(const std::filesystem::path& path) {
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    EXPECT_EQ(eOk, db->readFile(OdString::fromUtf8(path.string()))) << path;
    return db;
}

}  // namespace np::test
