// The record that marks a measure object or leader annotation made by this program: its kind and the
// values the tool measured, kept as one small JSON document in the XData of the object's block.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>

class CCustomEntityTypeBase {
public:
    virtual ~CCustomEntityTypeBase() = default;
    // Adds the record's values to the "csdata" object; kinds without values add nothing.
    virtual void WriteData(Json::Value& data) const;
    // The compact document of the record, ending with one line feed.
    std::wstring ToJsonText() const;

    const std::wstring& GetType() const { return cstype; }
    bool IsValid() const { return valid == 1; }

    std::wstring cstype;
    int valid = 0;

protected:
    explicit CCustomEntityTypeBase(const wchar_t* type) : cstype(type) {}
    // Reads each named member of data into its value; false (all values 0) when data is not an object
    // holding every one of them.
    static bool ReadMembers(const Json::Value& data,
                            std::initializer_list<std::pair<const char*, double*>> members);
};

class CCEMeasureCircleType : public CCustomEntityTypeBase {
public:
    CCEMeasureCircleType(double radius, double perimeter, double area);
    explicit CCEMeasureCircleType(const Json::Value& data);
    void WriteData(Json::Value& data) const override;
    static std::shared_ptr<CCEMeasureCircleType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);

    double radius = 0.0;
    double perimeter = 0.0;
    double area = 0.0;
};

class CCEMeasureHatchType : public CCustomEntityTypeBase {
public:
    CCEMeasureHatchType(double perimeter, double area);
    explicit CCEMeasureHatchType(const Json::Value& data);
    void WriteData(Json::Value& data) const override;
    static std::shared_ptr<CCEMeasureHatchType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);

    double perimeter = 0.0;
    double area = 0.0;
};

class CCEMeasureAreaType : public CCustomEntityTypeBase {
public:
    CCEMeasureAreaType(double perimeter, double area);
    explicit CCEMeasureAreaType(const Json::Value& data);
    void WriteData(Json::Value& data) const override;
    static std::shared_ptr<CCEMeasureAreaType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);

    double perimeter = 0.0;
    double area = 0.0;
};

class CCEMeasurePerimeterType : public CCustomEntityTypeBase {
public:
    explicit CCEMeasurePerimeterType(double perimeter);
    explicit CCEMeasurePerimeterType(const Json::Value& data);
    void WriteData(Json::Value& data) const override;
    static std::shared_ptr<CCEMeasurePerimeterType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);

    double perimeter = 0.0;
};

class CCEMeasurePolylineType : public CCustomEntityTypeBase {
public:
    explicit CCEMeasurePolylineType(double length);
    explicit CCEMeasurePolylineType(const Json::Value& data);
    void WriteData(Json::Value& data) const override;
    static std::shared_ptr<CCEMeasurePolylineType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);

    double length = 0.0;
};

class CCEMeasureCoordinateType : public CCustomEntityTypeBase {
public:
    CCEMeasureCoordinateType();
    static std::shared_ptr<CCEMeasureCoordinateType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);
};

class CCELeaderDimensionType : public CCustomEntityTypeBase {
public:
    CCELeaderDimensionType();
    static std::shared_ptr<CCELeaderDimensionType> Cast(const std::shared_ptr<CCustomEntityTypeBase>& p);
};

// Reads a document back into its record; empty for anything that is not a complete document of one of
// the seven kinds (never throws).
std::shared_ptr<CCustomEntityTypeBase> ParseCustomEntityType(const std::wstring& text);
