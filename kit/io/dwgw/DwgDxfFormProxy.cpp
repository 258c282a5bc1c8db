#include "kit/io/dwgw/DwgDxfFormProxy.h"

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBuf.h"

namespace kit::dwg {

namespace {

// Takes what an object files out as a chain of groups, valued as a proxy read from DXF holds them.
class CGroupCollector : public OdDbDxfFiler {
public:
    CGroupCollector(OdDbDatabase* db, OdDb::DwgVersion version) : m_db(db), m_version(version) {}

    OdDb::DwgVersion dwgVersion() const override { return m_version; }
    OdDbDatabase* database() const override { return m_db; }

    // Nothing is read through it.
    int nextItem() override { return -1; }
    void pushBackItem() override {}
    bool atEndOfObject() override { return true; }
    OdString rdString() override { return OdString(); }
    bool rdBool() override { return false; }
    std::int32_t rdInt32() override { return 0; }
    std::int64_t rdInt64() override { return 0; }
    double rdDouble() override { return 0; }
    OdDbHandle rdHandle() override { return OdDbHandle(); }
    OdBinaryData rdBinaryChunk() override { return OdBinaryData(); }

    void wrString(int code, const OdString& v) override { add(code)->setString(v); }
    void wrBool(int code, bool v) override { add(code)->setValue(std::int64_t(v)); }
    void wrInt8(int code, std::int8_t v) override { add(code)->setValue(std::int64_t(v)); }
    void wrInt16(int code, std::int16_t v) override { add(code)->setValue(std::int64_t(v)); }
    void wrInt32(int code, std::int32_t v) override { add(code)->setValue(std::int64_t(v)); }
    void wrInt64(int code, std::int64_t v) override { add(code)->setValue(v); }
    void wrDouble(int code, double v) override { add(code)->setDouble(v); }
    void wrHandle(int code, OdDbHandle h) override {
        add(code)->setObjectId(m_db && !h.isNull() ? m_db->getOdDbObjectId(h) : OdDbObjectId());
    }
    void wrBinaryChunk(int code, const OdBinaryData& data) override { add(code)->setValue(data); }

    // The groups from the first subclass marker after the entity's own on.
    OdResBufPtr ownPart() const {
        for (OdResBufPtr rb = m_head; rb; rb = rb->next()) {
            if (rb->restype() == 100 && rb->getString() != L"AcDbEntity" && rb->getString() != L"AcDbObject")
                return rb;
        }
        return OdResBufPtr();
    }

private:
    OdResBuf* add(int code) {
        OdResBufPtr rb = OdResBuf::newRb(code);
        OdResBuf* raw = rb.get();
        m_tail = m_tail ? odResBufLink(m_tail, std::move(rb)) : (m_head = std::move(rb)).get();
        return raw;
    }

    OdDbDatabase* m_db;
    OdDb::DwgVersion m_version;
    OdResBufPtr m_head;
    OdResBuf* m_tail = nullptr;
};

}  // namespace

bool dwgWritesThroughDxfForm(const OdDbObject* obj) {
    return obj && !odDbClassHasDwgLayout(obj->isA());
}

OdDbObjectPtr dwgDxfFormStandIn(const OdDbObject* obj, OdDb::DwgVersion version) {
    CGroupCollector groups(obj->database(), version);
    obj->dxfOutFields(&groups);
    OdDbObjectPtr standIn;
    OdDbProxyData* data = nullptr;
    if (const OdDbEntity* entity = OdDbEntity::cast(obj).get()) {
        OdDbProxyEntityPtr proxy = OdDbProxyEntity::createObject();
        proxy->setPropertiesFrom(entity);
        data = &proxy->proxyData();
        standIn = proxy;
    } else {
        OdDbProxyObjectPtr proxy = OdDbProxyObject::createObject();
        data = &proxy->proxyData();
        standIn = proxy;
    }
    for (const OdResBufPtr& chain : obj->xDataChains())
        standIn->setXData(chain.get());
    for (const OdDbObjectId& reactor : obj->getPersistentReactors())
        standIn->addPersistentReactor(reactor);
    standIn->setExtensionDictionary(obj->extensionDictionary());
    data->originalClassName = obj->isA()->name();
    data->originalDxfName = obj->isA()->dxfName();
    data->applicationName = obj->isA()->appName();
    data->wasEntity = !OdDbEntity::cast(obj).isNull();
    data->dwgVersion = OdDb::kDHL_Unknown;  // the data are DXF groups
    data->dxfGroups = groups.ownPart();
    return standIn;
}

}  // namespace kit::dwg
