/*
 * Builds fields and groups for the per-type managers and supplies their tolerant distinct list and
 * angle conversions.
 */
#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

#include <cmath>

namespace entityattr_detail {

namespace {
constexpr double kPi = 3.141592653589793;
}

std::shared_ptr<TEntityAttrFieldData> MakeField(const wchar_t* name, int kind) {
    auto field = std::make_shared<TEntityAttrFieldData>();
    field->name = name;
    field->kind = kind;
    return field;
}

std::shared_ptr<TEntityAttrGroupData> MakeGroup(const wchar_t* name,
                                                std::vector<std::shared_ptr<TEntityAttrFieldData>> fields) {
    auto group = std::make_shared<TEntityAttrGroupData>();
    group->name = name;
    group->fields = std::move(fields);
    return group;
}

void AddDistinctReal(std::vector<double>& list, double value) {
    // Compares with each value already listed, so the first of several near-equal values stays.
    if (std::none_of(list.begin(), list.end(), [value](double v) { return EntityAttrRealsEqual(v, value); })) {
        list.push_back(value);
    }
}

double DegreesOf(double radians) {
    // Dividing first makes kPi radians exactly 1 and then exactly 180 degrees.
    return radians / kPi * 180.0;
}

double RadiansOf(double degrees) {
    return degrees * kPi / 180.0;
}

}  // namespace entityattr_detail
