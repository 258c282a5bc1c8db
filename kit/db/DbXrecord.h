#pragma once

#include <memory>

#include "kit/db/DbObject.h"

struct OdResBufItems;

// A record of arbitrary (group code, value) data, usually kept in a dictionary.
class OdDbXrecord : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbXrecord);
    ODDB_DECLARE_FIELDS();

    enum { kData, kMergeStyle, kFieldCount };

    OdDbXrecord();
    ~OdDbXrecord() override;

    // A copy of the data chain.
    OdResBufPtr rbChain() const;
    // Replaces the data; codes outside the valid ranges give eInvalidResBuf and change nothing.
    OdResult setFromRbChain(const OdResBuf* chain);
    OdDb::DuplicateRecordCloning mergeStyle() const {
        return OdDb::DuplicateRecordCloning(fieldInt(kMergeStyle));
    }
    void setMergeStyle(OdDb::DuplicateRecordCloning s) { setFieldInt(kMergeStyle, s); }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbXrecordIo;
    // The items in a form of their own, without a chain item or a string each; null when there are none.
    std::unique_ptr<OdResBufItems> m_data;
};
using OdDbXrecordPtr = OdSmartPtr<OdDbXrecord>;
