#include "viewer/mainframe/EntityOperationClasses.h"

#include <cwchar>

#include "draw/DrawStartup.h"
#include "draw/LineDraw.h"
#include "draw/TableDraw.h"
#include "draw/TextDraw.h"
#include "draw/TextModify.h"

namespace {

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
        {L"CDimensionDraggerBase", kDragger, nullptr, nullptr},
        {L"CDSingleTextDraw", kDragger, &CDSingleTextDraw::rxInit, &CDSingleTextDraw::rxUninit},
        {L"CDMulLineTextDraw", kDragger, &CDMulLineTextDraw::rxInit, &CDMulLineTextDraw::rxUninit},
        {L"CDTextModify", kDragger, &CDTextModify::rxInit, &CDTextModify::rxUninit},
        {L"CDCloudLineDraw", kDragger, nullptr, nullptr},
        {L"CDrawCstmLeaderDimDragger", kDimensionBase, nullptr, nullptr},
        {L"CDrawCstmMLeaderDimDragger", kDimensionBase, nullptr, nullptr},
        {L"CDrawCstmLTLeaderDimDragger", kDimensionBase, nullptr, nullptr},
        {L"CDFreeLineDraw", kDragger, nullptr, nullptr},
        {L"CDDimensionRectDraw", kDragger, nullptr, nullptr},
        {L"CDDimensionEllipseDraw", kDragger, nullptr, nullptr},
        {L"CDLineDraw", kDragger, &CDLineDraw::rxInit, &CDLineDraw::rxUninit},
        {L"CDPerpLineDraw", kDragger, &CDPerpLineDraw::rxInit, &CDPerpLineDraw::rxUninit},
        {L"CDArrowheadLineDraw", kDragger, &CDArrowheadLineDraw::rxInit, &CDArrowheadLineDraw::rxUninit},
        {L"CDEllipseDraw", kDragger, nullptr, nullptr},
        {L"CDCircleRadiusDraw", kDragger, nullptr, nullptr},
        {L"CDCircleDiameterDraw", kDragger, nullptr, nullptr},
        {L"CDCircle2PtDraw", kDragger, nullptr, nullptr},
        {L"CDCircle3PtDraw", kDragger, nullptr, nullptr},
        {L"CDArc3PtDraw", kDragger, nullptr, nullptr},
        {L"CDArcCBEDraw", kDragger, nullptr, nullptr},
        {L"CDRectDraw", kDragger, nullptr, nullptr},
        {L"CDPolylineDraw", kDragger, nullptr, nullptr},
        {L"CDSplineDraw", kDragger, nullptr, nullptr},
        {L"CDHatchClrDraw", kDragger, nullptr, nullptr},
        {L"CDTableDraw", kDragger, &CDTableDraw::rxInit, &CDTableDraw::rxUninit},
        {L"CDImageInsert", kDragger, nullptr, nullptr},
        {L"CQZGripData", kDragger, nullptr, nullptr},
        {L"CQZGripDrag", kDragger, nullptr, nullptr},
        {L"CQZGripManager", kDragger, nullptr, nullptr},
    };
    return classes;
}

void RegisterEntityOperationClasses() {
    for (const TEntityOperationClass& c : EntityOperationClasses()) {
        if (c.registerClass) {
            c.registerClass();
        }
    }
    InstallDrawHooks();
}

void UnregisterEntityOperationClasses() {
    for (const wchar_t* name : kRemovalOrder) {
        for (const TEntityOperationClass& c : EntityOperationClasses()) {
            if (c.unregisterClass && std::wcscmp(c.name, name) == 0) {
                c.unregisterClass();
            }
        }
    }
}
