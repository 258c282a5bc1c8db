/*
 * Keeps one table of tool classes, each with its parent's name and a pair of register and
 * unregister functions, and walks it in two different orders. Registration follows the table from
 * top to bottom and then installs the drawing hooks. Removal follows a separate list of names and
 * looks each one up in the table. Both walks pass over an entry whose function is null, so a class
 * can hold its place in the order before its tool has any functions. The two lists are tied
 * together by the names alone.
 */
#include "viewer/mainframe/EntityOperationClasses.h"

#include <cwchar>

#include "draw/DrawStartup.h"
#include "draw/HatchClrDraw.h"
#include "draw/ImageInsert.h"
#include "draw/LineDraw.h"
#include "draw/MarkupDraw.h"
#include "draw/PolylineDraw.h"
#include "draw/ShapeDraw.h"
#include "draw/TableDraw.h"
#include "draw/TextDraw.h"
#include "draw/TextModify.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/LeaderDraggers.h"

namespace {

// The parent names used in the table. The three leader draggers name the dimension base as their
// parent, while the other entries, the dimension base included, name the general dragger.
constexpr const wchar_t* kDragger = L"CQZDraggerBase";
constexpr const wchar_t* kDimensionBase = L"CDimensionDraggerBase";

// The order in which the classes are removed: the markup tools and the leaders before their base, the
// edit operations, the selectors, the grips.
constexpr const wchar_t* kRemovalOrder[] = {
    L"CDDimensionEllipseDraw",
    L"CDDimensionRectDraw",
    L"CDFreeLineDraw",
    L"CDrawCstmLTLeaderDimDragger",
    L"CDrawCstmMLeaderDimDragger",
    L"CDrawCstmLeaderDimDragger",
    L"CDCloudLineDraw",
    L"CDTextModify",
    L"CDMulLineTextDraw",
    L"CDSingleTextDraw",
    L"CDLineDraw",
    L"CDPerpLineDraw",
    L"CDArrowheadLineDraw",
    L"CDEllipseDraw",
    L"CDCircleRadiusDraw",
    L"CDCircleDiameterDraw",
    L"CDCircle2PtDraw",
    L"CDCircle3PtDraw",
    L"CDArc3PtDraw",
    L"CDArcCBEDraw",
    L"CDRectDraw",
    L"CDPolylineDraw",
    L"CDSplineDraw",
    L"CDHatchClrDraw",
    L"CDTableDraw",
    L"CDImageInsert",
    L"CDimensionDraggerBase",
    L"CDEntityMove",
    L"CDEntityDelete",
    L"CDEntityCopy",
    L"CDEntityScale",
    L"CDEntityRotate",
    L"CDEntityExplode",
    L"CDEntityCopyToCB",
    L"CDEntityPaste",
    L"CDEntityCut",
    L"CDEntityMirror",
    L"CDDatabaseSplit",
    L"CDDatabaseAddXRef",
    L"CDDatabaseInsert",
    L"CDEntityCutOff",
    L"CDEntityAttrModify",
    L"CDESimpleSelector",
    L"CDEntitySelector",
    L"CQZGripData",
    L"CQZGripDrag",
    L"CQZGripManager",
};

}  // namespace

// Hands out the one shared table by reference. The order of its rows is the order of registration,
// so a new row has to stand below the row of its parent: the dimension base comes before the three
// leader draggers built on it. A new class also needs its name in the removal list, spelled the
// same way, or it is registered at the start and never removed.
const std::vector<TEntityOperationClass>& EntityOperationClasses() {
    // Each work item fills in the functions of its classes at their place here.
    static const std::vector<TEntityOperationClass> classes = {
        {L"CDEntitySelector", kDragger, nullptr, nullptr},
        {L"CDESimpleSelector", kDragger, nullptr, nullptr},
        {L"CDEntityAttrModify", kDragger, nullptr, nullptr},
        {L"CDEntityMove", kDragger, nullptr, nullptr},
        {L"CDEntityDelete", kDragger, nullptr, nullptr},
        {L"CDEntityCopy", kDragger, nullptr, nullptr},
        {L"CDEntityScale", kDragger, nullptr, nullptr},
        {L"CDEntityRotate", kDragger, nullptr, nullptr},
        {L"CDEntityExplode", kDragger, nullptr, nullptr},
        {L"CDEntityCopyToCB", kDragger, nullptr, nullptr},
        {L"CDEntityPaste", kDragger, nullptr, nullptr},
        {L"CDEntityCut", kDragger, nullptr, nullptr},
        {L"CDEntityMirror", kDragger, nullptr, nullptr},
        {L"CDDatabaseSplit", kDragger, nullptr, nullptr},
        {L"CDDatabaseInsert", kDragger, nullptr, nullptr},
        {L"CDDatabaseAddXRef", kDragger, nullptr, nullptr},
        {L"CDEntityCutOff", kDragger, nullptr, nullptr},
        {L"CDimensionDraggerBase", kDragger, &CDimensionDraggerBase::rxInit, &CDimensionDraggerBase::rxUninit},
        {L"CDSingleTextDraw", kDragger, &CDSingleTextDraw::rxInit, &CDSingleTextDraw::rxUninit},
        {L"CDMulLineTextDraw", kDragger, &CDMulLineTextDraw::rxInit, &CDMulLineTextDraw::rxUninit},
        {L"CDTextModify", kDragger, &CDTextModify::rxInit, &CDTextModify::rxUninit},
        {L"CDCloudLineDraw", kDragger, &CDCloudLineDraw::rxInit, &CDCloudLineDraw::rxUninit},
        {L"CDrawCstmLeaderDimDragger", kDimensionBase, &CDrawCstmLeaderDimDragger::rxInit,
         &CDrawCstmLeaderDimDragger::rxUninit},
        {L"CDrawCstmMLeaderDimDragger", kDimensionBase, &CDrawCstmMLeaderDimDragger::rxInit,
         &CDrawCstmMLeaderDimDragger::rxUninit},
        {L"CDrawCstmLTLeaderDimDragger", kDimensionBase, &CDrawCstmLTLeaderDimDragger::rxInit,
         &CDrawCstmLTLeaderDimDragger::rxUninit},
        {L"CDFreeLineDraw", kDragger, &CDFreeLineDraw::rxInit, &CDFreeLineDraw::rxUninit},
        {L"CDDimensionRectDraw", kDragger, &CDDimensionRectDraw::rxInit, &CDDimensionRectDraw::rxUninit},
        {L"CDDimensionEllipseDraw", kDragger, &CDDimensionEllipseDraw::rxInit,
         &CDDimensionEllipseDraw::rxUninit},
        {L"CDLineDraw", kDragger, &CDLineDraw::rxInit, &CDLineDraw::rxUninit},
        {L"CDPerpLineDraw", kDragger, &CDPerpLineDraw::rxInit, &CDPerpLineDraw::rxUninit},
        {L"CDArrowheadLineDraw", kDragger, &CDArrowheadLineDraw::rxInit, &CDArrowheadLineDraw::rxUninit},
        {L"CDEllipseDraw", kDragger, &CDEllipseDraw::rxInit, &CDEllipseDraw::rxUninit},
        {L"CDCircleRadiusDraw", kDragger, &CDCircleRadiusDraw::rxInit, &CDCircleRadiusDraw::rxUninit},
        {L"CDCircleDiameterDraw", kDragger, &CDCircleDiameterDraw::rxInit, &CDCircleDiameterDraw::rxUninit},
        {L"CDCircle2PtDraw", kDragger, &CDCircle2PtDraw::rxInit, &CDCircle2PtDraw::rxUninit},
        {L"CDCircle3PtDraw", kDragger, &CDCircle3PtDraw::rxInit, &CDCircle3PtDraw::rxUninit},
        {L"CDArc3PtDraw", kDragger, &CDArc3PtDraw::rxInit, &CDArc3PtDraw::rxUninit},
        {L"CDArcCBEDraw", kDragger, &CDArcCBEDraw::rxInit, &CDArcCBEDraw::rxUninit},
        {L"CDRectDraw", kDragger, &CDRectDraw::rxInit, &CDRectDraw::rxUninit},
        {L"CDPolylineDraw", kDragger, &CDPolylineDraw::rxInit, &CDPolylineDraw::rxUninit},
        {L"CDSplineDraw", kDragger, &CDSplineDraw::rxInit, &CDSplineDraw::rxUninit},
        {L"CDHatchClrDraw", kDragger, &CDHatchClrDraw::rxInit, &CDHatchClrDraw::rxUninit},
        {L"CDTableDraw", kDragger, &CDTableDraw::rxInit, &CDTableDraw::rxUninit},
        {L"CDImageInsert", kDragger, &CDImageInsert::rxInit, &CDImageInsert::rxUninit},
        {L"CQZGripData", kDragger, nullptr, nullptr},
        {L"CQZGripDrag", kDragger, nullptr, nullptr},
        {L"CQZGripManager", kDragger, nullptr, nullptr},
    };
    return classes;
}

// Goes through the rows once, from parents to children. It keeps no record of what it registered,
// so a second call would run the same functions again.
void RegisterEntityOperationClasses() {
    for (const TEntityOperationClass& c : EntityOperationClasses()) {
        // The selectors, edit operations and grips have null functions in the table; calling them
        // without this test would crash.
        if (c.registerClass) {
            c.registerClass();
        }
    }
    // Runs after the loop, when the drawing tools that have functions are already registered.
    InstallDrawHooks();
}

// Takes the classes away in the order of the name list, not simply in reverse of the table. What
// matters is that a child goes before its parent: the three leader draggers are named ahead of the
// dimension base.
void UnregisterEntityOperationClasses() {
    for (const wchar_t* name : kRemovalOrder) {
        // The table is searched afresh for each name. A name without a row simply finds nothing
        // and the removal goes on with the next one.
        for (const TEntityOperationClass& c : EntityOperationClasses()) {
            // The names are compared by their characters, since equal literals in two places need
            // not share one address. The null test comes first, so rows without functions are
            // skipped before any comparison.
            if (c.unregisterClass && std::wcscmp(c.name, name) == 0) {
                c.unregisterClass();
            }
        }
    }
}
