#pragma once
// Layout helpers: a device set up with the views of one layout of a database. The model layout gets a
// view of model space per tiled viewport record ("*Active"; the first is the current one and view 0),
// each in its part of the device with its saved camera (the drawing's extents when there is none); a
// paper layout gets an overall view of its paper (the camera saved in the layout's own viewport),
// through which its viewports show model space.
#include "kit/db/DbDatabase.h"
#include "kit/gs/GsDevice.h"

class OdGsLayoutHelper : public OdRxObject {
public:
    OdGsDevice* underlyingDevice() const { return m_device.get(); }
    OdDbObjectId layoutId() const { return m_layoutId; }
    OdDbObjectId blockId() const { return m_blockId; }
    OdGsModel* gsModel() const { return m_model.get(); }
    virtual OdGsView* activeView() const { return m_device ? m_device->viewAt(0) : nullptr; }
    virtual bool isModelLayout() const = 0;

    void update(OdGsDCRect* updated = nullptr) { m_device->update(updated); }
    void onSize(const OdGsDCRect& rect) { m_device->onSize(rect); }
    void invalidate() { m_device->invalidate(); }
    int numViews() const { return m_device->numViews(); }
    OdGsView* viewAt(int i) const { return m_device->viewAt(i); }
    OdRxDictionary* properties() const { return m_device->properties(); }
    // Writes every view's camera back to the record it stands for (tiled viewport records of model
    // space, the layout's own viewport of its paper, the paper's viewports), so a saved drawing opens
    // as it was left. Returns how many changed (unchanged ones are not written).
    int writeViewsToDatabase() const;

protected:
    friend struct OdDbGsManager;
    OdGsDevicePtr m_device;
    OdGsModelPtr m_model;
    OdDbObjectId m_layoutId;
    OdDbObjectId m_blockId;
};
using OdGsLayoutHelperPtr = OdSmartPtr<OdGsLayoutHelper>;

class OdGsModelLayoutHelper : public OdGsLayoutHelper {
public:
    bool isModelLayout() const override { return true; }
};

// The overall view paints the paper with what its viewports show. Each viewport also has a view of its
// own (not painted by itself): its camera is the viewport's view of the model and its part of the
// device is the viewport's frame as the overall view shows it, so tools can zoom and pan inside a
// viewport and map pixels to model points; writeViewsToDatabase saves its camera into the viewport,
// and the paper then shows it.
class OdGsPaperLayoutHelper : public OdGsLayoutHelper {
public:
    bool isModelLayout() const override { return false; }
    OdGsView* overallView() const { return activeView(); }
    int numViewportViews() const { return int(m_viewportViews.size()); }
    // The view of the i-th viewport, its part of the device brought up to date with the overall view.
    OdGsView* viewportView(int i) const;
    // The viewport view whose frame holds the device point, or null.
    OdGsView* viewportViewAt(const OdGsDCPoint& point) const;

private:
    friend struct OdDbGsManager;
    friend class OdGsLayoutHelper;
    std::vector<OdGsViewPtr> m_viewportViews;
};

struct OdDbGsManager {
    // The views of the database's active layout (TILEMODE: model, else the current paper space).
    static OdGsLayoutHelperPtr setupActiveLayoutViews(OdGsDevice* device, OdGiContextForDbDatabase* ctx);
    // The views of the layout whose block is blockId (model space or a paper space block).
    static OdGsLayoutHelperPtr setupLayoutViews(const OdDbObjectId& blockId, OdGsDevice* device,
                                                OdGiContextForDbDatabase* ctx);
};
