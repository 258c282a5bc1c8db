#include "kit/io/dxf/DxfFileFormat.h"

#include <algorithm>
#include <functional>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfRecover.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/runtime/OdError.h"

namespace dxf {

namespace {

// Whether data starts like a DXF file: its first group other than comments is 0/SECTION.
bool LooksLikeDxf(std::string_view head) {
    CDxfTokenizer tokenizer(head);
    TDxfGroup g;
    while (tokenizer.Next(g)) {
        if (g.code != 999) {
            return g.Is(0, "SECTION");
        }
    }
    return false;
}

class CDxfFileFormat : public OdDbFileFormat {
public:
    explicit CDxfFileFormat(bool binary) : m_binary(binary) {}

    OdString name() const override { return m_binary ? OdString(L"DXB") : OdString(L"DXF"); }
    OdDb::SaveType saveType() const override { return m_binary ? OdDb::kDxb : OdDb::kDxf; }

    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        std::string_view data(reinterpret_cast<const char*>(head), size);
        bool binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
        return binary == m_binary && LooksLikeDxf(data);
    }

    OdResult read(OdDbDatabase* db, const OdBinaryData& file, const OdString& path, OdDbAuditInfo*) override {
        std::string message;
        OdResult res = DxfReadDatabase(
            db, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), message);
        if (res != eOk) {
            throw OdError(res, OdString::fromUtf8(path.toUtf8() + ": " + message));
        }
        db->setFilename(path);
        return eOk;
    }

    // The file's bytes as mapped: the entities' bytes are handed back as their objects are made.
    bool readsViews() const override { return true; }

    OdResult readView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                      const std::function<void(std::size_t, std::size_t)>& release, const OdString& path,
                      OdDbAuditInfo*) override {
        std::string message;
        OdResult res = DxfReadDatabase(db, std::string_view(reinterpret_cast<const char*>(data), size),
                                       message, EDxfReadThreads::kAuto, nullptr, release);
        if (res != eOk) {
            throw OdError(res, OdString::fromUtf8(path.toUtf8() + ": " + message));
        }
        db->setFilename(path);
        return eOk;
    }

    // The file's bytes as the read asks for them: the first pass over a large file holds a window of
    // it at a time, the entities' groups are fetched a stretch at a time.
    bool readsStreams() const override { return true; }

    OdResult readStream(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, const TDxfFetch& fetch,
                        const TDxfRelease& release, const OdString& path, OdDbAuditInfo*) override {
        std::string message;
        OdResult res = DxfReadDatabase(db, std::string_view(reinterpret_cast<const char*>(data), size),
                                       message, EDxfReadThreads::kAuto, nullptr, release, fetch);
        if (res != eOk) {
            throw OdError(res, OdString::fromUtf8(path.toUtf8() + ": " + message));
        }
        db->setFilename(path);
        return eOk;
    }

    // A damaged text file still shows a SECTION near its start, whatever comes before it.
    bool canRecover(const std::uint8_t* head, std::size_t size) const override {
        if (canRead(head, size)) {
            return true;
        }
        std::string_view data(reinterpret_cast<const char*>(head), std::min<std::size_t>(size, 4096));
        return !m_binary && data.find("SECTION") != std::string_view::npos;
    }

    OdResult recover(OdDbDatabase* db, const OdBinaryData& file, const OdString& path,
                     OdDbAuditInfo* audit) override {
        std::string message;
        OdResult res = DxfRecoverDatabase(
            db, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), message, audit);
        if (res != eOk) {
            throw OdError(res, OdString::fromUtf8(path.toUtf8() + ": " + message));
        }
        db->setFilename(path);
        return eOk;
    }

    bool canWrite(OdDb::DwgVersion version) const override {
        EDxfVersion v;
        return DxfFromDwgVersion(version, v);
    }

    OdResult write(const OdDbDatabase* db, OdBinaryData& out, OdDb::DwgVersion version) override {
        std::string message;
        return DxfWriteDatabase(db, version, m_binary, out, message);
    }

private:
    bool m_binary;
};

}  // namespace

}  // namespace dxf

void odRegisterDxfFormat() {
    odDbRegisterFileFormat(OdSmartPtr<dxf::CDxfFileFormat>(new dxf::CDxfFileFormat(false)).get());
    odDbRegisterFileFormat(OdSmartPtr<dxf::CDxfFileFormat>(new dxf::CDxfFileFormat(true)).get());
}
