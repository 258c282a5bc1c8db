#pragma once

#include "kit/runtime/RxObject.h"

class OdDbObject;

// Told about changes of the objects it is attached to.
class OdDbObjectReactor : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbObjectReactor);

    OdDbObjectReactor() = default;
    virtual void openedForModify(const OdDbObject*) {}
    virtual void modified(const OdDbObject*) {}
    virtual void erased(const OdDbObject*, bool erasing) { (void)erasing; }
    virtual void copied(const OdDbObject*, const OdDbObject*) {}
    virtual void goodbye(const OdDbObject*) {}  // the object is deleted
    virtual void modifiedXData(const OdDbObject*) {}
};
using OdDbObjectReactorPtr = OdSmartPtr<OdDbObjectReactor>;
