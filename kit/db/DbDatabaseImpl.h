#pragma once

// Internals of the database shared by the db sources; not for other layers.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObject.h"
#include "kit/db/DbStubTable.h"

// One recorded change for undo and for transactions.
struct OdDbUndoOp {
    enum Kind { kModify, kAppend, kErase };
    Kind kind = kModify;
    OdDbObjectId id;
    OdDbObjectPtr snapshot;  // kModify: the other state (before for undo, after for redo)
    bool erasing = false;    // kErase: the change that was made
};

struct OdDbDatabase::Impl {
    explicit Impl(OdDbDatabase* db) : stubs(db) {}

    OdRxObjectPool pool;
    OdDbStubTable stubs;
    // Concurrent reading (setConcurrentReading): `stubs` only looked up; placeholders for handles not
    // in it are made (in the table's blocks) under the lock, wait in `lateStubs` and join `stubs` when
    // it ends. The names of records and dictionary entries by table as they were when it began.
    std::mutex stubsMutex;
    std::map<std::uint64_t, OdDbStub*> lateStubs;
    using NameIndex = std::map<OdString, OdDbObjectId, OdStringLessNoCase>;
    std::unique_ptr<std::map<int, NameIndex>> concurrentNames;

    std::vector<std::vector<OdDbUndoOp>> undoSteps;
    std::vector<std::vector<OdDbUndoOp>> redoSteps;
    std::vector<std::size_t> undoMarks;  // undoSteps sizes at setUndoMark
    bool undoStarted = false;
    int undoDisabled = 0;
    bool applying = false;  // undo/redo/abort running: record nothing
    std::vector<std::vector<OdDbUndoOp>> transactions;
    // Objects whose state was recorded in the current step, so a long write session records once.
    std::vector<OdDbObject*> recorded;

    bool recording() const {
        return !applying && ((undoStarted && undoDisabled == 0) || !transactions.empty());
    }
    void record(const OdDbUndoOp& op);
    void resetRecorded();
};

// Notifications to the database's reactors and the object's reactors.
void odDbNotifyAppended(OdDbDatabase* db, const OdDbObject* obj);
void odDbNotifyUnAppended(OdDbDatabase* db, const OdDbObject* obj);
void odDbNotifyReAppended(OdDbDatabase* db, const OdDbObject* obj);
void odDbNotifyModified(OdDbDatabase* db, const OdDbObject* obj);
void odDbNotifyErased(OdDbDatabase* db, const OdDbObject* obj, bool erasing);
// A fresh object of the same class holding the same data (for undo snapshots).
OdDbObjectPtr odDbSnapshot(const OdDbObject* obj);
