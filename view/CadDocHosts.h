// What the document panel needs from the viewer above it: the drawing's tab in the viewer's tab strip,
// the opening popup and the main window's save. The viewer installs these at start-up; until then each
// logs one line and gives an empty answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"
#include "ui/core/XFrame.h"

class CCadDoc;

// The tab of one open drawing. The owner callback takes the tab event and the document key.
class ICadDocTab {
public:
    virtual ~ICadDocTab() = default;
    virtual CXFrame* GetTabElement() = 0;
    virtual int Create(SIZE size, const std::wstring& path, int readOnly, std::uint64_t documentKey,
                       std::function<void(int, std::uint64_t)> ownerCallback) = 0;
    // Captions the tab of a drawing imported from another format ("新建-…").
    virtual void RefreshTitle() = 0;
    // After a save under path: the tab follows the new path.
    virtual void OnSaved(const std::wstring& path) = 0;
    // Posts a close request for this tab to its owner (the load failed).
    virtual void NotifyOwnerAsync() = 0;
    virtual bool IsSelected() const = 0;
    virtual const std::wstring& GetFilePath() const = 0;
};

// The popup that shows the progress of an opening: a text, a bar and a close button.
class ICadProgressPopup {
public:
    virtual ~ICadProgressPopup() = default;
    virtual SIZE GetSize() const = 0;
    virtual void SetText(const std::wstring& text) = 0;
    virtual void SetProgress(double fraction) = 0;
    virtual double GetProgress() const = 0;
    virtual void Show(std::function<void()> onClose) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
};

struct TCadDocHosts {
    std::function<std::shared_ptr<ICadDocTab>()> createDocTab;
    // A hidden popup over the host element (a drawing area), centred in it.
    std::function<std::shared_ptr<ICadProgressPopup>(CXFrame* host)> createProgressPopup;
    // The main window's save of a document: non-zero when the drawing was saved.
    std::function<int(CCadDoc* doc)> saveDocument;
};

void InstallCadDocHosts(TCadDocHosts hosts);
std::shared_ptr<ICadDocTab> CreateCadDocTab();
std::shared_ptr<ICadProgressPopup> CreateCadProgressPopup(CXFrame* host);
int SaveDocumentThroughHost(CCadDoc* doc);
