/*
 * Turns measure records into one-line JSON text and back. ToJsonText wraps the kind's name and the
 * object filled by the kind's WriteData, and ParseCustomEntityType reads the name first and then
 * picks the type whose constructor loads the values. Both directions share the name constants and
 * the member keys, so a change to either must be made on both sides. A record counts as usable
 * only when valid is 1, and the parser hands out no other.
 */
#include "measure/CustomEntityType.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <sstream>

#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"

namespace {

// These names are stored in the documents themselves and compared exactly on reading, so changing
// one makes texts already written with it unreadable.
constexpr const wchar_t* kCircle = L"QzDbMeasureCircle";
constexpr const wchar_t* kHatch = L"QzDbMeasureHatch";
constexpr const wchar_t* kArea = L"QzDbMeasureArea";
constexpr const wchar_t* kPerimeter = L"QzDbMeasurePerimeter";
constexpr const wchar_t* kCoordinate = L"QzDbMeasureCoordinate";
constexpr const wchar_t* kPolyline = L"QzDbMeasurePolyline";
constexpr const wchar_t* kLeader = L"QzDbLeaderDimension";

// A whole number written without a point is still the value it spells; null, arrays and objects carry
// no number at all and count as 0, so no value of a complete record is ever left unread.
double MemberValue(const Json::Value& member) {
    switch (member.type()) {
        case Json::intValue:
        case Json::uintValue:
            return member.asDouble();
        case Json::nullValue:
        // A NaN is written as null under the writer's settings here, so it comes back as 0 and its
        // record still counts as complete.
        case Json::arrayValue:
        case Json::objectValue:
            return 0.0;
        default: {
            double d = 0.0;
            return JsonGetDouble(member, d) ? d : 0.0;
        }
    }
}

}  // namespace

void CCustomEntityTypeBase::WriteData(Json::Value&) const {}

// A perimeter of 12.5 becomes {"csdata":{"perimeter":12.5},"cstype":"QzDbMeasurePerimeter"} and a
// line feed; the keys come out sorted, not in the order they are set.
std::wstring CCustomEntityTypeBase::ToJsonText() const {
    Json::Value root(Json::objectValue);
    JsonSetWString(cstype, root["cstype"]);
    Json::Value data(Json::objectValue);
    WriteData(data);
    // Set even when WriteData added nothing, because the parser refuses a document without this
    // member.
    root["csdata"] = data;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Sixteen significant digits write 0.1 as 0.1, where seventeen would give 0.10000000000000001.
    builder["precision"] = 16;
    builder["precisionType"] = "significant";
    builder["emitUTF8"] = true;
    std::string text = Json::writeString(builder, root);
    text += '\n';
    return Utf8ToWide(text);
}

// Works in two passes so that the values are loaded all or not at all. For perimeter and area,
// {"area":5} returns false and leaves both at 0, while {"perimeter":null,"area":5} returns true
// with 0 and 5, since only presence is checked.
bool CCustomEntityTypeBase::ReadMembers(const Json::Value& data,
                                        std::initializer_list<std::pair<const char*, double*>> members) {
    // Must come first: the && below then skips isMember, which may not be called on a number,
    // string or array.
    bool complete = data.isObject();
    for (const auto& m : members) {
        complete = complete && data.isMember(m.first);
    }
    for (const auto& m : members) {
        *m.second = complete ? MemberValue(data[m.first]) : 0.0;
    }
    return complete;
}

// Takes the measured numbers as they are, without checking that they agree with each other or are
// finite.
CCEMeasureCircleType::CCEMeasureCircleType(double r, double p, double a)
    : CCustomEntityTypeBase(kCircle), radius(r), perimeter(p), area(a) {
    valid = 1;
}

// The members already hold their 0.0 defaults when the body runs, so ReadMembers can safely write
// through their addresses.
CCEMeasureCircleType::CCEMeasureCircleType(const Json::Value& data) : CCustomEntityTypeBase(kCircle) {
    valid = ReadMembers(data, {{"radius", &radius}, {"perimeter", &perimeter}, {"area", &area}}) ? 1 : 0;
}

void CCEMeasureCircleType::WriteData(Json::Value& data) const {
    data["radius"] = radius;
    data["perimeter"] = perimeter;
    data["area"] = area;
}

CCEMeasureHatchType::CCEMeasureHatchType(double p, double a)
    : CCustomEntityTypeBase(kHatch), perimeter(p), area(a) {
    valid = 1;
}

// Hatch and area records carry the same two keys; only cstype tells them apart.
CCEMeasureHatchType::CCEMeasureHatchType(const Json::Value& data) : CCustomEntityTypeBase(kHatch) {
    valid = ReadMembers(data, {{"perimeter", &perimeter}, {"area", &area}}) ? 1 : 0;
}

void CCEMeasureHatchType::WriteData(Json::Value& data) const {
    data["perimeter"] = perimeter;
    data["area"] = area;
}

CCEMeasureAreaType::CCEMeasureAreaType(double p, double a)
    : CCustomEntityTypeBase(kArea), perimeter(p), area(a) {
    valid = 1;
}

CCEMeasureAreaType::CCEMeasureAreaType(const Json::Value& data) : CCustomEntityTypeBase(kArea) {
    valid = ReadMembers(data, {{"perimeter", &perimeter}, {"area", &area}}) ? 1 : 0;
}

void CCEMeasureAreaType::WriteData(Json::Value& data) const {
    data["perimeter"] = perimeter;
    data["area"] = area;
}

CCEMeasurePerimeterType::CCEMeasurePerimeterType(double p) : CCustomEntityTypeBase(kPerimeter), perimeter(p) {
    valid = 1;
}

CCEMeasurePerimeterType::CCEMeasurePerimeterType(const Json::Value& data)
    : CCustomEntityTypeBase(kPerimeter) {
    valid = ReadMembers(data, {{"perimeter", &perimeter}}) ? 1 : 0;
}

void CCEMeasurePerimeterType::WriteData(Json::Value& data) const {
    data["perimeter"] = perimeter;
}

CCEMeasurePolylineType::CCEMeasurePolylineType(double l) : CCustomEntityTypeBase(kPolyline), length(l) {
    valid = 1;
}

CCEMeasurePolylineType::CCEMeasurePolylineType(const Json::Value& data) : CCustomEntityTypeBase(kPolyline) {
    valid = ReadMembers(data, {{"length", &length}}) ? 1 : 0;
}

void CCEMeasurePolylineType::WriteData(Json::Value& data) const {
    data["length"] = length;
}

// Has no values to load, so it is valid from the start, and the inherited WriteData leaves its
// csdata an empty object.
CCEMeasureCoordinateType::CCEMeasureCoordinateType() : CCustomEntityTypeBase(kCoordinate) {
    valid = 1;
}

CCELeaderDimensionType::CCELeaderDimensionType() : CCustomEntityTypeBase(kLeader) {
    valid = 1;
}

// Each Cast gives a pointer that shares ownership with p, or an empty one when p is empty or holds
// another kind.
#define NP_CUSTOM_TYPE_CAST(T)                                                    \
    std::shared_ptr<T> T::Cast(const std::shared_ptr<CCustomEntityTypeBase>& p) { \
        return std::dynamic_pointer_cast<T>(p);                                   \
    }
NP_CUSTOM_TYPE_CAST(CCEMeasureCircleType)
NP_CUSTOM_TYPE_CAST(CCEMeasureHatchType)
NP_CUSTOM_TYPE_CAST(CCEMeasureAreaType)
NP_CUSTOM_TYPE_CAST(CCEMeasurePerimeterType)
NP_CUSTOM_TYPE_CAST(CCEMeasurePolylineType)
NP_CUSTOM_TYPE_CAST(CCEMeasureCoordinateType)
NP_CUSTOM_TYPE_CAST(CCELeaderDimensionType)
#undef NP_CUSTOM_TYPE_CAST

namespace {

// T needs a constructor taking the csdata value. An incomplete record is dropped here, so callers
// get an empty pointer instead of a record full of zeros.
template <typename T>
std::shared_ptr<CCustomEntityTypeBase> Complete(const Json::Value& data) {
    auto record = std::make_shared<T>(data);
    return record->valid == 1 ? record : nullptr;
}

}  // namespace

std::shared_ptr<CCustomEntityTypeBase> ParseCustomEntityType(const std::wstring& text) {
    try {
        const std::string utf8 = WideToUtf8(text);
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // The order matters: isMember below needs the root to be an object, which valid JSON such
        // as [1] is not.
        if (utf8.empty() || !reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) ||
            !root.isObject()) {
            return nullptr;
        }
        if (!root.isMember("cstype") || !root.isMember("csdata")) {
            return nullptr;
        }
        std::wstring name;
        JsonGetWString(root["cstype"], name);
        const Json::Value& data = root["csdata"];
        if (name == kCircle) {
            return Complete<CCEMeasureCircleType>(data);
        }
        if (name == kHatch) {
            return Complete<CCEMeasureHatchType>(data);
        }
        if (name == kArea) {
            return Complete<CCEMeasureAreaType>(data);
        }
        if (name == kPerimeter) {
            return Complete<CCEMeasurePerimeterType>(data);
        }
        // For this kind and the leader, csdata must be present but its content is ignored.
        if (name == kCoordinate) {
            return std::make_shared<CCEMeasureCoordinateType>();
        }
        if (name == kPolyline) {
            return Complete<CCEMeasurePolylineType>(data);
        }
        if (name == kLeader) {
            return std::make_shared<CCELeaderDimensionType>();
        }
        return nullptr;
    } catch (const std::exception&) {
        // Bad text is a refusal like any other, never an error of the caller.
        return nullptr;
    }
}
