#include "kithost/CadViewDeviceHost.h"

#include "kithost/KitDebugLog.h"

namespace {

CadEditorFactory& Factory() {
    static CadEditorFactory factory;
    return factory;
}

}  // namespace

void SetCadEditorFactory(CadEditorFactory factory) {
    Factory() = std::move(factory);
}

bool HasCadEditorFactory() {
    return static_cast<bool>(Factory());
}

std::shared_ptr<ICadEditorBase> CreateCadEditor(const TCadEditorCreateParam& param) {
    if (!Factory()) {
        LogDebug(L"CreateEditor: no editor maker installed, the view works without an editor");
        return nullptr;
    }
    return Factory()(param);
}
