#include "kit/db/DbClasses.h"

#include <map>
#include <mutex>

#include "kit/db/Db2LineAngularDimension.h"
#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/Db3dSolid.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDictionaryVar.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbExtrudedSurface.h"
#include "kit/db/DbFace.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbGroup.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLight.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbLoftedSurface.h"
#include "kit/db/DbMInsertBlock.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMLeaderStyle.h"
#include "kit/db/DbMLineStyle.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbMaterial.h"
#include "kit/db/DbMline.h"
#include "kit/db/DbNurbSurface.h"
#include "kit/db/DbObjectReactor.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbOrdinateDimension.h"
#include "kit/db/DbPlaceHolder.h"
#include "kit/db/DbPlaneSurface.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolygonMesh.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRasterImageDef.h"
#include "kit/db/DbRasterVariables.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbRegion.h"
#include "kit/db/DbRevolvedSurface.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbScale.h"
#include "kit/db/DbSequenceEnd.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSun.h"
#include "kit/db/DbSurface.h"
#include "kit/db/DbSweptSurface.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbTableContent.h"
#include "kit/db/DbTableGeometry.h"
#include "kit/db/DbTableStyle.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbUCSTableRecord.h"
#include "kit/db/DbViewTableRecord.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/db/DbVisualStyle.h"
#include "kit/db/DbWipeoutVariables.h"
#include "kit/db/DbXrecord.h"
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxVariantValue.h"

namespace {

std::vector<OdRxClass*> buildList() {
    return {
        OdRxObject::desc(),
        OdRxClass::desc(),
        OdRxDictionary::desc(),
        OdRxDictionaryIterator::desc(),
        OdRxVariant::desc(),
        OdRxModule::desc(),
        OdResBuf::desc(),
        OdDbObject::desc(),
        OdDbEntity::desc(),
        OdDbCurve::desc(),
        OdDbDatabase::desc(),
        OdDbDatabaseReactor::desc(),
        OdDbObjectReactor::desc(),
        OdDbHostAppServices::desc(),
        ExHostAppServices::desc(),
        OdDbSymbolTable::desc(),
        OdDbSymbolTableRecord::desc(),
        OdDbSymbolTableIterator::desc(),
        OdDbBlockTable::desc(),
        OdDbLayerTable::desc(),
        OdDbTextStyleTable::desc(),
        OdDbLinetypeTable::desc(),
        OdDbViewTable::desc(),
        OdDbUCSTable::desc(),
        OdDbViewportTable::desc(),
        OdDbRegAppTable::desc(),
        OdDbDimStyleTable::desc(),
        OdDbBlockTableRecord::desc(),
        OdDbLayerTableRecord::desc(),
        OdDbTextStyleTableRecord::desc(),
        OdDbLinetypeTableRecord::desc(),
        OdDbRegAppTableRecord::desc(),
        OdDbObjectIterator::desc(),
        OdDbBlockBegin::desc(),
        OdDbBlockEnd::desc(),
        OdDbDictionary::desc(),
        OdDbDictionaryWithDefault::desc(),
        OdDbDictionaryIterator::desc(),
        OdDbProxyEntity::desc(),
        OdDbProxyObject::desc(),
        OdDbLine::desc(),
        OdDbCircle::desc(),
        OdDbArc::desc(),
        OdDbPoint::desc(),
        OdDbEllipse::desc(),
        OdDbSolid::desc(),
        OdDbTrace::desc(),
        OdDbFace::desc(),
        OdDbRay::desc(),
        OdDbXline::desc(),
        OdDbText::desc(),
        OdDbAttribute::desc(),
        OdDbAttributeDefinition::desc(),
        OdDbMText::desc(),
        OdDbPolyline::desc(),
        OdDb2dPolyline::desc(),
        OdDb3dPolyline::desc(),
        OdDbPolyFaceMesh::desc(),
        OdDbPolygonMesh::desc(),
        OdDbVertex::desc(),
        OdDb2dVertex::desc(),
        OdDb3dPolylineVertex::desc(),
        OdDbPolygonMeshVertex::desc(),
        OdDbPolyFaceMeshVertex::desc(),
        OdDbFaceRecord::desc(),
        OdDbSequenceEnd::desc(),
        OdDbBlockReference::desc(),
        OdDbMInsertBlock::desc(),
        OdDbPlotSettings::desc(),
        OdDbLayout::desc(),
        OdDbDimStyleTableRecord::desc(),
        OdDbViewportTableRecord::desc(),
        OdDbViewport::desc(),
        OdDbXrecord::desc(),
        OdDbGroup::desc(),
        OdDbSpline::desc(),
        OdDbHatch::desc(),
        OdDbDimension::desc(),
        OdDbRotatedDimension::desc(),
        OdDbAlignedDimension::desc(),
        OdDbOrdinateDimension::desc(),
        OdDb3PointAngularDimension::desc(),
        OdDb2LineAngularDimension::desc(),
        OdDbRadialDimension::desc(),
        OdDbDiametricDimension::desc(),
        OdDbArcDimension::desc(),
        OdDbKeptDataEntity::desc(),
        OdDbKeptDataObject::desc(),
        OdDbRegion::desc(),
        OdDb3dSolid::desc(),
        OdDbBody::desc(),
        OdDbMline::desc(),
        OdDbMLeader::desc(),
        OdDbTable::desc(),
        OdDbSurface::desc(),
        OdDbExtrudedSurface::desc(),
        OdDbLoftedSurface::desc(),
        OdDbRevolvedSurface::desc(),
        OdDbSweptSurface::desc(),
        OdDbPlaneSurface::desc(),
        OdDbNurbSurface::desc(),
        OdDbMLineStyle::desc(),
        OdDbMLeaderStyle::desc(),
        OdDbTableStyle::desc(),
        OdDbTableGeometry::desc(),
        OdDbTableContent::desc(),
        OdDbVisualStyle::desc(),
        OdDbMaterial::desc(),
        OdDbSun::desc(),
        OdDbLight::desc(),
        OdDbScale::desc(),
        OdDbDictionaryVar::desc(),
        OdDbPlaceHolder::desc(),
        OdDbRasterVariables::desc(),
        OdDbWipeoutVariables::desc(),
        OdDbLeader::desc(),
        OdDbRasterImage::desc(),
        OdDbWipeout::desc(),
        OdDbRasterImageDef::desc(),
        OdDbRasterImageDefReactor::desc(),
        OdDbOle2Frame::desc(),
        OdDbFcf::desc(),
        OdDbArcAlignedText::desc(),
        RText::desc(),
        OdDbViewTableRecord::desc(),
        OdDbUCSTableRecord::desc(),
    };
}

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

const std::vector<OdRxClass*>& odDbClasses() {
    static const std::vector<OdRxClass*> list = buildList();
    return list;
}

void odDbInitializeClasses() {
    std::lock_guard lock(mutex());
    for (OdRxClass* cls : odDbClasses()) {
        if (!odrxIsClassRegistered(cls->name()))
            odrxRegisterClass(cls);
    }
}

void odDbUninitializeClasses() {
    std::lock_guard lock(mutex());
    const auto& list = odDbClasses();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (odrxGetClass((*it)->name()) == *it)
            odrxUnregisterClass(*it);
    }
}

OdRxClass* odDbClassByDxfName(const OdString& dxfName) {
    static const std::map<OdString, OdRxClass*, OdStringLessNoCase> byName = [] {
        std::map<OdString, OdRxClass*, OdStringLessNoCase> m;
        for (OdRxClass* cls : odDbClasses()) {
            // TABLE is the name every symbol table shares; readers make tables by their table name.
            if (!cls->dxfName().isEmpty() && cls->dxfName() != L"TABLE" && cls->constructor())
                m.emplace(cls->dxfName(), cls);
        }
        return m;
    }();
    auto it = byName.find(dxfName);
    return it == byName.end() ? nullptr : it->second;
}

OdDbObjectPtr odDbCreateObjectByDxfName(const OdString& dxfName) {
    OdRxClass* cls = odDbClassByDxfName(dxfName);
    if (!cls)
        return OdDbObjectPtr();
    return OdDbObject::cast(cls->create());
}

bool odDbClassHasDwgLayout(const OdRxClass* cls) {
    return cls && !cls->isDerivedFrom(OdDbArcAlignedText::desc()) && !cls->isDerivedFrom(RText::desc());
}
