/*
 * Shows and edits the first two multi-line texts of leader blocks, on top of the colour, size and
 * rotation editing inherited from the measure base. A record copies both texts when it is built,
 * and a setter writes through to the drawing inside an undo step and a transaction, then reports
 * the change. The manager keeps its leader records in a list of its own beside the one the base
 * keeps, because the text getters and setters need the derived type. Both lists share the same
 * record objects, so adding and removing must go through both.
 */
#include "viewer/panels/entityattr/LeaderEntityAttr.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbMText.h"
#include "kithost/KitDebugLog.h"
#include "measure/CustomEntityType.h"

using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;

namespace {

constexpr const wchar_t* kLeaderType = L"QzDbLeaderDimension";

// Throws when the object is not multi-line text, so a record whose text cannot be read is never
// finished and never reaches m_leaders.
std::shared_ptr<CString> ContentsOf(const OdDbObjectId& id) {
    OdDbMTextPtr text = OdDbMText::cast(id.safeOpenObject().get());
    if (!text) {
        throw OdError(eNotThatKindOfClass);
    }
    return std::make_shared<CString>(text->contents().c_str());
}

}  // namespace

CCstmLeaderDimEntAttr::CCstmLeaderDimEntAttr(const OdDbBlockReference* reference,
                                             const std::shared_ptr<CCELeaderDimensionType>&,
                                             EntityAttrEventCallback callback)
    : CCustomDimEntAttrBase(reference, std::move(callback)) {
    // m_mtexts was filled by the base constructor in block order, so index 0 is the first text
    // met. A block with one text leaves m_text2 null, and SetText2 then does nothing.
    if (!m_mtexts.empty()) {
        m_text1 = ContentsOf(m_mtexts[0]);
    }
    if (m_mtexts.size() >= 2) {
        m_text2 = ContentsOf(m_mtexts[1]);
    }
}

void CCstmLeaderDimEntAttr::SetText1(const CString& text) {
    SetTextOf(m_text1, 0, text);
}

void CCstmLeaderDimEntAttr::SetText2(const CString& text) {
    SetTextOf(m_text2, 1, text);
}

void CCstmLeaderDimEntAttr::SetTextOf(std::shared_ptr<CString>& held, std::size_t index, const CString& text) {
    // An unchanged text returns here, before an undo step is started.
    if (!held || index >= m_mtexts.size() || held->Str() == text.Str()) {
        return;
    }
    *held = text;
    OdDbMTextPtr mtext = OpenEntityForWriteAs<OdDbMText>(m_mtexts[index]);
    if (!mtext) {
        return;
    }
    OdDbDatabase* db = mtext->database();
    // Recording is switched on for this edit even if the caller had it off, so the old state is
    // kept to be put back below.
    const bool wasDisabled = db && db->isUndoRecordingDisabled();
    bool written = false;
    try {
        if (db) {
            db->disableUndoRecording(false);
            db->startUndoRecord();
            db->startTransaction();
        }
        mtext->setContents(OdString(text.GetString()));
        if (db) {
            db->endTransaction();
        }
        // Set after endTransaction, so a throw while committing also counts as a failed write.
        written = true;
    } catch (const OdError& e) {
        LogDebug(L"Change entity attr error:name:%s[%s]", mtext->isA()->name().c_str(), e.description().c_str());
    } catch (...) {
        LogDebug(L"Change entity attr error:name:%s: Unknown exception is caught...", mtext->isA()->name().c_str());
    }
    if (!written && db && db->numActiveTransactions() > 0) {
        db->abortTransaction();
    }
    if (db) {
        db->disableUndoRecording(wasDisabled);
    }
    // The callback runs after the undo setting is restored. On failure the held text is read back
    // from the drawing, so the panel shows what is really stored.
    if (written) {
        if (m_callback) {
            m_callback(AttrModified, mtext, nullptr);
        }
    } else {
        *held = CString(mtext->contents().c_str());
    }
    NotifyEntityUpdated(mtext, 1);
}

std::shared_ptr<CEntityAttrMgeBase> CCstmLeaderDimEntAttrMge::Create(OdDbEntityPtr entity,
                                                                     std::shared_ptr<CCustomEntityTypeBase> custom,
                                                                     EntityAttrEventCallback callback) {
    return CreateCustomEntAttrMge<CCstmLeaderDimEntAttrMge, CCELeaderDimensionType>(
        std::move(entity), std::move(custom), std::move(callback), kLeaderType, 1);
}

std::shared_ptr<CCustomDimEntAttrBase> CCstmLeaderDimEntAttrMge::CreateCustomAttr(
    const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) {
    if (!custom || custom->GetType() != kLeaderType) {
        return nullptr;
    }
    std::shared_ptr<CCELeaderDimensionType> typed = CCELeaderDimensionType::Cast(custom);
    if (!typed) {
        return nullptr;
    }
    auto record = std::make_shared<CCstmLeaderDimEntAttr>(reference, typed, m_eventCallback);
    // The base passes this same record to Keep. The typed copy here is what the text getters and
    // setters walk.
    m_leaders.push_back(record);
    return record;
}

// Called by the base's OnEntityRemoved. A record left here would go on being listed and written
// after its entity is gone.
void CCstmLeaderDimEntAttrMge::RemoveCustomAttr(OdDbObjectId id) {
    auto it = std::find_if(m_leaders.begin(), m_leaders.end(), [&id](const auto& r) { return r->GetObjectId() == id; });
    if (it != m_leaders.end()) {
        m_leaders.erase(it);
    }
}

void CCstmLeaderDimEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CCstmLeaderDimEntAttrMge;
    // The shared group goes in first, so the text group follows it.
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    auto text1 = MakeField(L"文本1", kEAFString);
    text1->stringCB = BindAttrCB<TEAttrStringCB>(this, &M::GetText1Values, &M::SetText1);
    auto text2 = MakeField(L"文本2", kEAFString);
    text2->stringCB = BindAttrCB<TEAttrStringCB>(this, &M::GetText2Values, &M::SetText2);
    groups.push_back(MakeGroup(L"文本", {text1, text2}));
}

void CCstmLeaderDimEntAttrMge::GetText1Values(std::vector<CString>& list) {
    // Leaders without this text are skipped, so they add no blank entry.
    for (const auto& r : m_leaders) {
        if (r->GetText1()) {
            AddDistinctString(list, *r->GetText1());
        }
    }
}

void CCstmLeaderDimEntAttrMge::GetText2Values(std::vector<CString>& list) {
    for (const auto& r : m_leaders) {
        if (r->GetText2()) {
            AddDistinctString(list, *r->GetText2());
        }
    }
}

void CCstmLeaderDimEntAttrMge::SetText1(const CString& text) {
    // Each write fires callbacks. Walking a copy keeps the loop valid and the records alive should
    // one of them change m_leaders.
    const auto held = m_leaders;
    for (const auto& r : held) {
        r->SetText1(text);
    }
}

void CCstmLeaderDimEntAttrMge::SetText2(const CString& text) {
    const auto held = m_leaders;
    for (const auto& r : held) {
        r->SetText2(text);
    }
}
