#include "kit/gi/fuzz/GiFuzzTarget.h"

#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/gi/GiAcisWireframe.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiProxyGraphics.h"
#include "kit/gi/GiVectorizer.h"

namespace {

// One drawing for all iterations: making a database costs far more than one input.
OdGiContextForDbDatabase* context() {
    static OdDbDatabasePtr db = odDbCreateDatabase(true);
    static OdGiContextForDbDatabasePtr ctx = [] {
        OdGiContextForDbDatabasePtr c = OdGiContextForDbDatabase::createObject();
        c->setDatabase(db.get());
        return c;
    }();
    return ctx.get();
}

int drawProxy(const std::vector<std::uint8_t>& exact) {
    OdDbDatabase* db = context()->getDatabase();
    OdDbProxyEntityPtr proxy = OdDbProxyEntity::createObject();
    proxy->setDatabaseDefaults(db);
    proxy->proxyData().graphics.assign(exact.begin(), exact.end());
    OdGiDbVectorizer v(context());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    v.drawEntity(proxy.get(), list);
    return odGiProxyGraphicsIsValid(exact.data(), exact.size()) ? 0 : 1;
}

// Solid edges drawn as a transient, so the vectorizer has something to draw them for.
class SatDrawable : public OdGiDrawable {
public:
    std::string text;
    mutable bool drew = false;
    bool worldDraw(OdGiWorldDraw* wd) const override {
        drew = odGiDrawAcisWireframe(static_cast<OdGiDbVectorizer*>(wd), text);
        return true;
    }
};

int drawSat(std::string text) {
    OdSmartPtr<SatDrawable> d(new SatDrawable);
    d->text = std::move(text);
    OdGiDbVectorizer v(context());
    OdGiDisplayList list;
    v.drawDrawable(d.get(), list);
    return d->drew ? 0 : 1;
}

}  // namespace

int giFuzzOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 1;
    // The input in a buffer of exactly its size, so a read past it shows under the sanitizers.
    const std::vector<std::uint8_t> exact(data + 1, data + size);
    switch (data[0] % kGiFuzzDecoderCount) {
        case kGiFuzzProxyGraphics:
            return drawProxy(exact);
        case kGiFuzzSatText:
            return drawSat(std::string(exact.begin(), exact.end()));
        case kGiFuzzSatDwg:
            return drawSat(odDbSatTextOfDwgData(exact.data(), exact.size(), std::uint64_t(exact.size()) * 8));
        case kGiFuzzSab:
            return drawSat(odDbSatTextOfSab(exact.data(), exact.size()));
        default:
            return odGiOlePicture(exact.data(), exact.size()) ? 0 : 1;
    }
}
