#include "viewer/panels/PanelDialogHost.h"

#include "view/ViewHostWindows.h"
#include "viewer/panels/DrawTableCfgWnd.h"
#include "viewer/panels/MulLineTextCfgWnd.h"
#include "viewer/panels/SingleTextCfgWnd.h"
#include "viewer/panels/find/ExportTextWnd.h"

namespace {

class CPanelDialogHost : public ICadViewDialogHost {
public:
    std::shared_ptr<TQZTable> AskTableToInsert(HWND host,
                                               std::shared_ptr<CMeasureNormalParamMge> hub) override {
        return CDrawTableCfgWnd::Show(host, std::move(hub));
    }
    std::shared_ptr<TQZTextCfgResult> ShowTextCfg(bool multiLine, bool forEdit, HWND parent,
                                                  OdDbEntityPtr text,
                                                  std::shared_ptr<CMeasureNormalParamMge> hub,
                                                  std::shared_ptr<CCadLayerCacheMge> layers) override {
        if (multiLine) {
            return forEdit ? CMulLineTextCfgWnd::ShowForEdit(parent, std::move(text), std::move(hub),
                                                             std::move(layers), nullptr, nullptr)
                           : CMulLineTextCfgWnd::Show(parent, std::move(hub), std::move(layers));
        }
        if (forEdit) {
            return CSingleTextCfgWnd::ShowForEdit(parent, std::move(text), std::move(hub), std::move(layers),
                                                  nullptr, nullptr);
        }
        return CSingleTextCfgWnd::Show(parent, std::move(hub), std::move(layers));
    }
    void ShowExportText(HWND host, OdDbDatabasePtr database, OdGsViewPtr view,
                        std::shared_ptr<TExportTextSelectRect> region) override {
        CExportTextWnd::Show(host, std::move(database), std::move(view), std::move(region));
    }
};

}  // namespace

void InstallPanelDialogHost() {
    static CPanelDialogHost host;
    SetCadViewDialogHost(&host);
}
