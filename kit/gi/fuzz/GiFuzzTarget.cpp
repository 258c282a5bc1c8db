#include "kit/gi/fuzz/GiFuzzTarget.h"

#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/gi/GiProxyGraphics.h"
#include "kit/gi/GiVectorizer.h"

int giProxyGraphicsFuzzOneInput(const std::uint8_t* data, std::size_t size) {
    // One drawing for all iterations: making a database costs far more than one stream.
    static OdDbDatabasePtr db = odDbCreateDatabase(true);
    static OdGiContextForDbDatabasePtr ctx = [] {
        OdGiContextForDbDatabasePtr c = OdGiContextForDbDatabase::createObject();
        c->setDatabase(db.get());
        return c;
    }();
    // The stream in a buffer of exactly its size, so a read past it shows under the sanitizers.
    std::vector<std::uint8_t> exact(data, data + size);
    OdDbProxyEntityPtr proxy = OdDbProxyEntity::createObject();
    proxy->setDatabaseDefaults(db.get());
    proxy->proxyData().graphics.assign(exact.begin(), exact.end());
    OdGiDbVectorizer v(ctx.get());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    v.drawEntity(proxy.get(), list);
    return odGiProxyGraphicsIsValid(exact.data(), exact.size()) ? 0 : 1;
}
