#include "viewer/panels/PanelDialogHost.h"

#include "view/ViewHostWindows.h"
#include "viewer/panels/DrawTableCfgWnd.h"

namespace {

class CPanelDialogHost : public ICadViewDialogHost {
public:
    std::shared_ptr<TQZTable> AskTableToInsert(HWND host, std::shared_ptr<CMeasureNormalParamMge> hub) override {
        return CDrawTableCfgWnd::Show(host, std::move(hub));
    }
};

}  // namespace

void InstallPanelDialogHost() {
    static CPanelDialogHost host;
    SetCadViewDialogHost(&host);
}
