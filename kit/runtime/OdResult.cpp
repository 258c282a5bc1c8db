/*
 * Maps a result code to a fixed English text through one switch, with a single fallback after it.
 * The texts are wide literals that live as long as the program, so callers may keep the pointer
 * and must not free it. OdError builds its description from them and the render tool prints them,
 * so a changed text shows up in both.
 */
#include "kit/runtime/OdResult.h"

// Reads no shared state and does not return null, so threads may call it at once and the result
// can go straight into an OdString.
const wchar_t* odResultDescription(OdResult code) {
    // There is no default label: a code without a case leaves the switch and reaches the return at
    // the end. Labels must differ in value, since C++ rejects a repeated one.
    switch (code) {
        // Success has a text too. odThrowIfFailed does not throw for it, but an OdError built
        // directly with eOk would read "No error".
        case eOk:
            return L"No error";
        case eNotImplementedYet:
            return L"Not implemented yet";
        case eNotApplicable:
            return L"Not applicable";
        case eInvalidInput:
            return L"Invalid input";
        // The kit also returns this code for a drawing file over its size limit, so the render
        // tool looks at the file's size before it falls back to this text.
        case eOutOfMemory:
            return L"Out of memory";
        case eBufferTooSmall:
            return L"Buffer too small";
        case eInvalidOpenState:
            return L"Invalid open state";
        case eHandleExists:
            return L"Handle already exists";
        case eNullHandle:
            return L"Null handle";
        case eUnknownHandle:
            return L"Unknown handle";
        case eNullObjectPointer:
            return L"Null object pointer";
        case eNullObjectId:
            return L"Null object Id";
        case eNullEntityPointer:
            return L"Null entity pointer";
        case eIllegalEntityType:
            return L"Illegal entity type";
        case eKeyNotFound:
            return L"Key not found";
        case eDuplicateKey:
            return L"Duplicate key";
        case eInvalidIndex:
            return L"Invalid index";
        case eAlreadyInDb:
            return L"Object already in database";
        case eNotInDatabase:
            return L"Object not in database";
        case eWasErased:
            return L"Object was erased";
        case eWasNotErased:
            return L"Object was not erased";
        case eWrongDatabase:
            return L"Wrong database";
        case eWrongObjectType:
            return L"Wrong object type";
        case eNotOpenForWrite:
            return L"Object not open for write";
        case eNotOpenForRead:
            return L"Object not open for read";
        case eWasOpenForWrite:
            return L"Object was open for write";
        case eInvalidExtents:
            return L"Invalid extents";
        case eDegenerateGeometry:
            return L"Degenerate geometry";
        case eInvalidSymbolTableName:
            return L"Invalid symbol table name";
        case eDuplicateRecordName:
            return L"Duplicate record name";
        case eNoDatabase:
            return L"No database";
        case eCannotBeErasedByCaller:
            return L"Object cannot be erased by caller";
        case eContainerNotEmpty:
            return L"Container not empty";
        case eSelfReference:
            return L"Self reference";
        case eRegappIdNotFound:
            return L"Registered application not found";
        case eInvalidXDataSize:
            return L"Invalid extended data size";
        // OdError_NotThatKindOfClass carries this code and adds no detail, so its what() is
        // exactly this text.
        case eNotThatKindOfClass:
            return L"Not that kind of class";
        case eExplodeBeforeTransform:
            return L"Explode before transform";
        case eCannotScaleNonUniformly:
            return L"Cannot scale non-uniformly";
        case eCannotExplodeEntity:
            return L"Cannot explode entity";
        case eNotAnEntity:
            return L"Not an entity";
        case eEndOfObject:
            return L"End of object";
        case eEndOfFile:
            return L"End of file";
        case eNoUndoRecords:
            return L"No undo records";
        case eInvalidUndoState:
            return L"Invalid undo state";
        case eNoActiveTransactions:
            return L"No active transactions";
        case eTransactionOpenWhileCommandEnded:
            return L"Transaction open while command ended";
        // OdError_FileNotFound appends the path: for a.dwg the full description is "Can't open
        // file: a.dwg".
        case eCantOpenFile:
            return L"Can't open file";
        case eFileAccessErr:
            return L"File access error";
        case eFileSharingViolation:
            return L"File sharing violation";
        case eFileWriteError:
            return L"File write error";
        case eNotADrawingFile:
            return L"Not a drawing file";
        case eUnsupportedFileFormat:
            return L"Unsupported file format";
        case eInvalidDwgVersion:
            return L"Invalid DWG version";
        case eInvalidDxfVersion:
            return L"Invalid DXF version";
        case eBadDwgHeader:
            return L"Bad DWG header";
        case eDwgCRCError:
            return L"DWG CRC error";
        case eDwgSentinelError:
            return L"DWG sentinel error";
        case eDwgObjectImproperlyRead:
            return L"DWG object improperly read";
        case eDecryptionError:
            return L"Decryption error";
        case eDwgNeedsAFullSave:
            return L"DWG needs a full save";
        // The render tool does not wait for this code to recover a drawing: with --recover, any
        // code other than eOk starts the recovering read.
        case eDwgNeedsRecovery:
            return L"DWG needs recovery";
        case eInvalidDxfCode:
            return L"Invalid DXF group code";
        // With --recover the render tool also puts this code in place of eOk when the strict read
        // throws an error carrying eOk, so a caught failure cannot pass for success.
        case eDxfReadError:
            return L"DXF read error";
        case eDxfWriteError:
            return L"DXF write error";
        case eBadDxfSequence:
            return L"Bad DXF sequence";
        case eSyntaxError:
            return L"Syntax error";
        case eUnknownDwgObjectType:
            return L"Unknown DWG object type";
        case eMissingDxfField:
            return L"Missing DXF field";
        case eInvalidResBuf:
            return L"Invalid result buffer";
        case eBrokenHandle:
            return L"Broken handle";
        case eLockViolation:
            return L"Lock violation";
        case eLayerIsLocked:
            return L"Layer is locked";
        case eOutOfRange:
            return L"Out of range";
        // An OdError built from a free message has this code but shows the message instead; this
        // text appears when the code itself is described.
        case eExtendedError:
            return L"Extended error";
        case eInvalidView:
            return L"Invalid view";
        case eNotInitializedYet:
            return L"Not initialized yet";
        case eAlreadyRegistered:
            return L"Class already registered";
        case eNotRegistered:
            return L"Class not registered";
        case eLoadFailed:
            return L"Module load failed";
        // The fallback below has the same text, so a message alone cannot tell this code from a
        // value with no case; compare the code itself.
        case eUnknownError:
            return L"Unknown error";
        case eCantSaveIncrementally:
            return L"Can't save incrementally using the specified path";
    }
    // Reached by a value that matches no case, such as a number cast to OdResult. Without this
    // line the function would end without a return value, which is undefined behaviour.
    return L"Unknown error";
}
