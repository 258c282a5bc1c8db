#include "kit/db/DbHostAppServices.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "kit/db/DbFileFormat.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbHostAppServices, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(ExHostAppServices, OdDbHostAppServices)

namespace {

std::filesystem::path toPath(const OdString& s) {
    OdString p = s;
    p.replace(L'\\', L'/');
    return std::filesystem::path(p.toUtf8());
}

bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Every services object that exists, by address.
struct TLiveServices {
    std::mutex lock;
    std::unordered_set<const OdDbHostAppServices*> set;
};

TLiveServices& liveServices() {
    // Never destroyed: services of static lifetime may go after it would.
    static TLiveServices* live = new TLiveServices;
    return *live;
}

void noteLive(const OdDbHostAppServices* services, bool live) {
    TLiveServices& l = liveServices();
    std::lock_guard<std::mutex> hold(l.lock);
    if (live)
        l.set.insert(services);
    else
        l.set.erase(services);
}

}  // namespace

OdDbHostAppServices::OdDbHostAppServices() {
    noteLive(this, true);
}

OdDbHostAppServices::OdDbHostAppServices(const OdDbHostAppServices& other)
    : OdRxObject(other), OdDbHostAppProgressMeter(other), m_textFill(other.m_textFill), m_aperture(other.m_aperture),
      m_grips(other.m_grips), m_gripSize(other.m_gripSize), m_gripColor(other.m_gripColor),
      m_gripHover(other.m_gripHover), m_gripHot(other.m_gripHot), m_gripObjLimit(other.m_gripObjLimit) {
    noteLive(this, true);
}

OdDbPlotSettingsValidator* OdDbHostAppServices::plotSettingsValidator() {
    if (m_validator.isNull())
        m_validator = OdDbPlotSettingsValidator::createObject();
    return m_validator.get();
}

OdDbHostAppServices::~OdDbHostAppServices() {
    noteLive(this, false);
}

bool OdDbHostAppServices::isLive(const OdDbHostAppServices* services) {
    if (!services)
        return false;
    TLiveServices& l = liveServices();
    std::lock_guard<std::mutex> hold(l.lock);
    return l.set.count(services) != 0;
}

OdString OdDbHostAppServices::findFile(const OdString& fileName, OdDbDatabase* db, FindFileHint) {
    if (fileName.isEmpty())
        return OdString();
    std::filesystem::path p = toPath(fileName);
    if (isFile(p))
        return OdString::fromUtf8(p.string());
    // Beside the drawing that asks.
    if (db && !db->getFilename().isEmpty()) {
        std::filesystem::path beside = toPath(db->getFilename()).parent_path() / p.filename();
        if (isFile(beside))
            return OdString::fromUtf8(beside.string());
    }
    return OdString();
}

OdString OdDbHostAppServices::getTempPath() const {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    if (ec)
        p = "/tmp";
    std::string s = p.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return OdString::fromUtf8(s);
}

OdDbDatabasePtr OdDbHostAppServices::createDatabase(bool defaultObjects, OdDb::MeasurementValue measurement) {
    OdDbDatabasePtr db = odDbCreateDatabase(defaultObjects, measurement);
    db->setAppServices(this);
    return db;
}

OdDbDatabasePtr OdDbHostAppServices::readWith(ReadFunction read, const OdString& path, OdDbAuditInfo* audit) {
    OdDbDatabasePtr db = createDatabase(false);
    OdResult res = read(db, path, audit);
    if (res != eOk)
        throw OdError(res, path);
    return db;
}

OdDbDatabasePtr OdDbHostAppServices::recoverFile(const OdString& path, OdDbAuditInfo* audit) {
    return readWith(&odDbRecoverDrawingFile, path, audit);
}

OdDbDatabasePtr OdDbHostAppServices::readFile(const OdString& path, OdDbAuditInfo* audit) {
    return readWith(&odDbReadDrawingFile, path, audit);
}
