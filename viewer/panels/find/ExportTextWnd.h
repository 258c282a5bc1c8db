// The text export window: the texts of the drawing's active layout (or of a window picked in the
// view), one per line, to read, edit, copy or save as a UTF-8 text file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/ShellBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint2d.h"
#include "kit/gs/GsView.h"
#include "view/ExportTextRegion.h"

class CXEdit;

// One text found, with its box in the active view's eye coordinates.
struct TETResultTextInfo {
    std::wstring text;
    OdGePoint2d minPoint;
    OdGePoint2d maxPoint;
};
using ETResultList = std::vector<std::shared_ptr<TETResultTextInfo>>;

// A text of model space, for the viewports of a layout that show it.
struct TETModelTextInfo {
    std::wstring text;
    // The layers of the enclosing references and dimensions, outermost first, then the entity's own
    // (an attribute's last entry is its reference's layer).
    std::vector<OdDbObjectId> layerIds;
    OdGePoint3dArray points;  // model space
};
using ETModelTexts = std::vector<std::shared_ptr<TETModelTextInfo>>;

class OdDbViewport;

inline constexpr IID IID_CExportTextWnd = np::MakeGuid("5C3A9B0E-1D7F-4C62-9E4A-7B2F0D8C6A31");

class CExportTextWnd : public CShellBox {
public:
    CExportTextWnd();
    ~CExportTextWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ExportTextWnd_Cls"; }

    // Runs the window over owner (without one when owner is minimised) until it is closed.
    static void Show(HWND owner, OdDbDatabasePtr database, OdGsViewPtr view,
                     std::shared_ptr<TExportTextSelectRect> region);
    // The window being shown, or null.
    static CExportTextWnd* Current();

    int RunModal(HWND owner, OdDbDatabasePtr database, OdGsViewPtr view,
                 std::shared_ptr<TExportTextSelectRect> region);
    // What the window works on; set by RunModal (and directly by tests of the walk).
    void SetSource(OdDbDatabasePtr database, OdGsViewPtr view, std::shared_ptr<TExportTextSelectRect> region);

    // Fills the edit box with the texts found, sorted, CR LF between them.
    void ExtractTexts();
    // The joined text the extraction gives.
    std::wstring ExtractedText();
    void CollectLayoutTexts(const OdDbBlockTableRecord* block, ETResultList& results,
                            OdGeMatrix3d eyeTransform);
    void CollectRegionTexts(const TExportTextSelectRect& region, const OdDbBlockTableRecord* block,
                            ETResultList& results, OdGeMatrix3d eyeTransform,
                            std::shared_ptr<OdGeMatrix3d> blockTransform);
    // The model space texts a layout's viewport shows, as texts of the layout (pickedRegion null for
    // the whole layout).
    void CollectViewportTexts(const OdDbViewport* viewport, ETResultList& results,
                              std::shared_ptr<ETModelTexts>& modelTexts, const OdGeMatrix3d& eyeTransform,
                              const TExportTextSelectRect* pickedRegion);
    static std::shared_ptr<ETModelTexts> CollectModelSpaceTexts(OdDbDatabase* database);
    static void CollectBlockTexts(const OdDbBlockTableRecord* block,
                                  const std::shared_ptr<OdGeMatrix3d>& blockTransform,
                                  std::vector<OdDbObjectId> layerIds, ETModelTexts& out);
    static bool ModelTextInRegion(const TExportTextSelectRect& region, const TETModelTextInfo& modelText);
    bool IsAnyLayerHidden(const TETModelTextInfo& modelText);
    std::map<OdDbObjectId, int>& HiddenLayers() { return m_hiddenLayers; }
    static bool AllPointsInRegion(const TExportTextSelectRect& region, const OdGePoint3dArray& points,
                                  const std::shared_ptr<OdGeMatrix3d>& blockTransform);
    bool IsLayerHidden(const OdDbObjectId& layerId);
    // Reading order: top edges descending, then left edges ascending, then the walk's order.
    static void SortTextsByPosition(ETResultList& input, ETResultList& output);

    void Copy();
    void ExportToFile();
    std::wstring EditText();
    CXEdit* Edit() const { return m_edit.p; }

    XPtr<CXFrame> BtnClose, DpText, BtnCopy, BtnExport;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    // One walk for both: region null for the whole layout.
    void Walk(const TExportTextSelectRect* region, const OdDbBlockTableRecord* block, ETResultList& results,
              std::shared_ptr<ETModelTexts>& modelTexts, const OdGeMatrix3d& eyeTransform,
              const std::shared_ptr<OdGeMatrix3d>& blockTransform);

    HWND m_owner = nullptr;
    XPtr<CXEdit> m_edit;
    OdDbDatabasePtr m_database;
    OdGsViewPtr m_view;
    std::shared_ptr<TExportTextSelectRect> m_region;
    std::map<OdDbObjectId, int> m_hiddenLayers;
};

// The file of an exported text: the UTF-8 byte order mark, then the text with lone CRs dropped and
// every LF written as CR LF. Written to a temporary file beside the target that replaces it only when
// complete; false (and the target untouched) when that fails.
bool WriteExportedText(const std::wstring& path, const std::wstring& text);

// While one viewport is looked through: the layers frozen in it count as hidden; the map is as
// before when it ends (apart from layers looked up meanwhile).
class TViewportLayerFreezeScope {
public:
    TViewportLayerFreezeScope(const OdDbViewport* viewport, std::map<OdDbObjectId, int>& cache);
    ~TViewportLayerFreezeScope();
    TViewportLayerFreezeScope(const TViewportLayerFreezeScope&) = delete;
    TViewportLayerFreezeScope& operator=(const TViewportLayerFreezeScope&) = delete;

private:
    std::map<OdDbObjectId, int>& m_cache;
    std::vector<OdDbObjectId> m_addedIds;
    std::vector<OdDbObjectId> m_changedIds;
};

// The save dialog the window asks with (folder proposed; out: 0 when the folder picked is not writable)
// → the chosen path, empty when none. Tests put a stand-in here; null restores the program's dialog.
void SetExportTextSaveDialog(
    std::function<std::wstring(HWND owner, const std::wstring& folder, int* writable)> dialog);

void RegisterExportTextWnd();
