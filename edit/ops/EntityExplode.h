// Breaks compound entities (references, polylines, dimensions, hatches, texts of several lines and the
// like) into their parts: a hover shows what can be exploded, a click explodes it, a window explodes
// every explodable entity wholly inside (141).
#pragma once

#include <memory>
#include <vector>

#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/WindowPickContext.h"

class OdDbEntity;

// Whether the kit's explode applies to an entity of this class.
bool IsExplodableEntity(const OdDbEntity* entity);

class CDEntityExplode : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDEntityExplode);
    ~CDEntityExplode() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_window ? 1 : 0; }
    void Cancel(int& handled) override;

    const std::shared_ptr<TPickedEntity>& GetHover() const { return m_hover; }

    // Explodes the entities in one recorded change and reports the outcome to the user. Answers how
    // many were exploded and stayed so.
    int ExplodeEntities(const std::vector<OdDbObjectId>& ids);

private:
    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<TPickedEntity> m_hover;
    std::shared_ptr<TWindowPickContext> m_window;
};
