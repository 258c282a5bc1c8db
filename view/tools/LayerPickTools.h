// Three tools that change the drawing's layers through an entity the user points at: make its layer
// current (166), hide the layers of what is picked (167), or hide every other layer (168). They
// highlight the entity under the cursor, work on one click (the hide tools also on one window), then
// end. Layers change only through the view's layer cache.
#pragma once

#include <memory>
#include <vector>

#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/WindowPickContext.h"

class CCadLayerCacheMge;

class CLayerPickDraggerBase : public CQZDraggerBase {
public:
    ~CLayerPickDraggerBase() override;
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // True when the view supplied a layer cache; the editor keeps the tool only then.
    bool Start(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
               IQZSnapManagerPtr snapManager);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsFinished() override { return m_done; }
    void Cancel(int& handled) override;

    const std::shared_ptr<TPickedEntity>& GetHover() const { return m_hover; }

protected:
    virtual const wchar_t* Prompt() const = 0;
    virtual bool HasWindow() const { return false; }
    virtual void MoveWindow(const OdGePoint3d&) {}
    // Takes the hovered entity (dropping the hover and its highlight) with the cross cursor back.
    OdDbEntityPtr TakeHover();

    OdDbDatabasePtr m_database;
    OdGsModelPtr m_model;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<TPickedEntity> m_hover;
    int m_done = 0;
};

class CSetCurLayerDragger : public CLayerPickDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CSetCurLayerDragger);
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

protected:
    const wchar_t* Prompt() const override;
};

// The two hide tools: a click on an entity, or a window by click, move, click.
class CHideLayerDraggerBase : public CLayerPickDraggerBase {
public:
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_window ? 1 : 0; }
    void Cancel(int& handled) override;

protected:
    bool HasWindow() const override { return m_window != nullptr; }
    void MoveWindow(const OdGePoint3d& p) override;
    virtual int ApplyOne(const OdDbObjectId& layer) = 0;
    virtual int ApplyList(const std::vector<OdDbObjectId>& layers) = 0;
    virtual const wchar_t* SuccessText() const = 0;
    virtual const wchar_t* FailureText() const = 0;
    void Report(int ok);

    std::shared_ptr<TWindowPickContext> m_window;
};

class CHideSelLayerDragger : public CHideLayerDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CHideSelLayerDragger);

protected:
    const wchar_t* Prompt() const override;
    int ApplyOne(const OdDbObjectId& layer) override;
    int ApplyList(const std::vector<OdDbObjectId>& layers) override;
    const wchar_t* SuccessText() const override { return L"所选图型的图层已被隐藏"; }
    const wchar_t* FailureText() const override { return L"所选图型的图层隐藏失败！"; }
};

class CHideOtherLayerDragger : public CHideLayerDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CHideOtherLayerDragger);

protected:
    const wchar_t* Prompt() const override;
    int ApplyOne(const OdDbObjectId& layer) override;
    int ApplyList(const std::vector<OdDbObjectId>& layers) override;
    const wchar_t* SuccessText() const override { return L"除所选图型的图层外的其它图层都已被隐藏"; }
    const wchar_t* FailureText() const override { return L"除所选图型的图层外的其它图层隐藏失败！"; }
};

// The layers of the entities in order of first appearance, each once.
std::vector<OdDbObjectId> LayersOfEntities(const std::vector<OdDbObjectId>& entities);
