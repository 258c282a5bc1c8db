// The tools' mouse cursors, loaded once per work mode from the data folder beside the program.
#pragma once

#include <functional>
#include <string>

#include "app/ConfigMgrBase.h"
#include "platform/core/WinTypes.h"

class CCursorManager : public CSingletonBase<CCursorManager> {
public:
    ~CCursorManager() override;

    void LoadCursors();
    void ReleaseCursors();

    HCURSOR hand = nullptr;
    HCURSOR hold = nullptr;
    HCURSOR cross = nullptr;
    HCURSOR move = nullptr;
    HCURSOR zoomWindow = nullptr;
    HCURSOR select = nullptr;
    HCURSOR pen = nullptr;
    int loaded = 0;

    // The folder the cursor files are read from: the program's folder (up to its last separator)
    // followed by "data\".
    static std::wstring CursorFolder(const std::wstring& mainExePath);
    // Test hook: the program path LoadCursors works from (empty: the real one).
    static void SetMainExePathForTest(const std::wstring& path);
    // How a cursor file becomes a cursor and how it is destroyed: the platform's by default; a test
    // may put its own (null puts the platform's back).
    using FileLoader = std::function<HCURSOR(const std::wstring& path)>;
    using Destroyer = std::function<void(HCURSOR)>;
    static void SetCursorFileFunctions(FileLoader loader, Destroyer destroyer);
};
