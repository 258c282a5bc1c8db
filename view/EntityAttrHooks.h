// What the modify tool knows of the entity properties panel, which lives in the viewer above it: the
// manager that holds the selected entities' properties, the panel that shows them, and the hook the
// viewer installs at start-up to make the manager. Until the hook is installed the tool has no manager
// and shows grips only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "ui/core/XFrame.h"

// The properties of a selection, by entity type.
class IEntityAttrMge {
public:
    virtual ~IEntityAttrMge() = default;
    // Mode 0 shows the layer read-only, 1 lets it be edited.
    virtual void SetMode(int mode) = 0;
    // How many of the ids were taken (entities only).
    virtual int AddEntities(const std::vector<OdDbObjectId>& ids) = 0;
    virtual void RemoveEntities(const std::vector<OdDbObjectId>& ids) = 0;
    virtual int GetEntityCount() = 0;
};

// The panel's own interface id; the frame the view hands out for the panel answers it.
inline constexpr IID IID_CCADEntityAttrWnd = np::MakeGuid("D31BCCD5-82E1-440D-BC91-247EA5C3C1D0");

class IEntityAttrPanel {
public:
    virtual ~IEntityAttrPanel() = default;
    // Closes the panel if it is still the open one; its owner callback runs once.
    virtual void Close() = 0;
    // Lists the manager's types again and shows the first.
    virtual void RefreshEntityTypes() = 0;
    virtual void SetOwnerCallback(std::function<void()> callback) = 0;
};

// The panel behind a frame the view handed out; null when the frame is none (or no longer one). The
// caller keeps holding the frame: no reference is kept for the answer.
IEntityAttrPanel* AsEntityAttrPanel(CXFrame* frame);

using EntityAttrMgeFactory = std::function<std::shared_ptr<IEntityAttrMge>()>;
// Installed by the viewer; an empty function uninstalls.
void SetEntityAttrMgeFactory(EntityAttrMgeFactory factory);
// A new manager, or null while no factory is installed.
std::shared_ptr<IEntityAttrMge> MakeEntityAttrMge();
