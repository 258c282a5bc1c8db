#include "view/EntityAttrHooks.h"

namespace {
EntityAttrMgeFactory& Factory() {
    static EntityAttrMgeFactory factory;
    return factory;
}
}  // namespace

IEntityAttrPanel* AsEntityAttrPanel(CXFrame* frame) {
    if (!frame) {
        return nullptr;
    }
    void* object = nullptr;
    if (FAILED(frame->QueryInterface(IID_CCADEntityAttrWnd, &object)) || !object) {
        return nullptr;
    }
    // The answer came with a reference on the frame, which the caller holds anyway.
    frame->Release();
    return static_cast<IEntityAttrPanel*>(object);
}

void SetEntityAttrMgeFactory(EntityAttrMgeFactory factory) {
    Factory() = std::move(factory);
}

std::shared_ptr<IEntityAttrMge> MakeEntityAttrMge() {
    return Factory() ? Factory()() : nullptr;
}
