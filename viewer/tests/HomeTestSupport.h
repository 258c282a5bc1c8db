// The home page's tests: a record store and a thumbnail manager of the test's own (real SQLite, real
// worker processes of the program), the services of the home page pointed at them, and small folders
// of drawings.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CadFileMge.h"
#include "kithost/ThumnailImageMge.h"
#include "viewer/home/HomeShell.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {

class HomeTest : public ViewerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder below the test folder with empty files and sub-folders of the given names (a name
    // ending in "/" is a folder).
    std::filesystem::path MakeFolder(const std::string& name, const std::vector<std::string>& entries);
    // A copy of a shared drawing (or of our sample when the shared drawings are missing).
    std::filesystem::path CopyDrawing(const std::string& source, const std::filesystem::path& target);
    static std::wstring W(const std::filesystem::path& path);
    // The folder as the browser names it: ending with a backslash.
    static std::wstring Location(const std::filesystem::path& folder);
    // Paths of the store's ThumImgRemoved events since the start of the test.
    const std::vector<std::wstring>& RemovedThumbnails() const { return m_removed; }

    // True while the store holds a thumbnail record of the drawing.
    bool HasThumbnail(const std::wstring& path);
    // Asks for the drawing's 160 x 100 thumbnail and waits until a worker made it.
    bool MakeThumbnail(const std::wstring& path);

    TCadFileMgeSetup m_storeSetup;
    std::unique_ptr<CCadFileMge> m_store;
    std::unique_ptr<CThumnailImageMge> m_thumbs;
    std::vector<std::wstring> m_opened;
    std::vector<std::wstring> m_messages;
    int m_confirmAnswer = 1;
    int m_confirmations = 0;
    std::vector<std::wstring> m_removed;
};

}  // namespace np::viewer::testing
