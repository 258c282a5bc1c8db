#pragma once

#include <cstddef>
#include <vector>

#include "kit/ge/GeDoubleArray.h"
#include "kit/ge/GeInterval.h"

// Non-decreasing knot values of a spline, with the tolerance under which two knots count as one.
class OdGeKnotVector {
public:
    explicit OdGeKnotVector(double tol = 1e-9) : m_tol(tol) {}
    OdGeKnotVector(const OdGeDoubleArray& knots, double tol = 1e-9) : m_knots(knots), m_tol(tol) {}
    // A clamped uniform vector for the given control point count and degree over [0, 1].
    static OdGeKnotVector uniformClamped(int numControlPoints, int degree);

    double operator[](int i) const { return m_knots[static_cast<std::size_t>(i)]; }
    double& operator[](int i) { return m_knots[static_cast<std::size_t>(i)]; }
    int length() const { return static_cast<int>(m_knots.size()); }
    int logicalLength() const { return length(); }
    bool isEmpty() const { return m_knots.empty(); }
    const OdGeDoubleArray& asArray() const { return m_knots; }
    const double* getPtr() const { return m_knots.data(); }
    double startParam() const { return m_knots.empty() ? 0.0 : m_knots.front(); }
    double endParam() const { return m_knots.empty() ? 0.0 : m_knots.back(); }
    double tolerance() const { return m_tol; }
    OdGeKnotVector& setTolerance(double tol) {
        m_tol = tol;
        return *this;
    }

    OdGeKnotVector& set(const OdGeDoubleArray& knots) {
        m_knots = knots;
        return *this;
    }
    OdGeKnotVector& append(double knot) {
        m_knots.push_back(knot);
        return *this;
    }
    // Inserts keeping the order.
    OdGeKnotVector& insert(double knot);
    OdGeKnotVector& insertAt(int index, double knot, int multiplicity = 1);
    OdGeKnotVector& removeAt(int index);
    OdGeKnotVector& reverse();
    // Maps the knots linearly onto [lower, upper].
    OdGeKnotVector& setRange(double lower, double upper);

    // How many knots equal knot[index] within tolerance.
    int multiplicityAt(int index) const;
    int multiplicityAt(double param) const;
    bool isOn(double param) const;
    // The distinct values, each once.
    void getDistinctKnots(OdGeDoubleArray& knots, OdGeDoubleArray* multiplicities = nullptr) const;
    int numIntervals() const;
    // Index i of the span knot[i] <= param < knot[i + 1] among knot[degree]..knot[length - degree - 1].
    int findSpan(int degree, double param) const;
    bool isValid(int degree, int numControlPoints) const;

private:
    OdGeDoubleArray m_knots;
    double m_tol;
};
