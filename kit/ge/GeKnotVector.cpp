/*
 * Builds, edits and queries the knot vector of a spline, held as one flat array in which a
 * repeated value stands for multiplicity. The editing methods change the array in place and return
 * the same object, so calls can be chained. Multiplicity and distinct-knot queries treat values
 * within m_tol as equal, while findSpan and isValid compare exactly. insert and findSpan use
 * binary search and so need sorted knots; append and insertAt do not check the order, but isValid
 * does.
 */
#include "kit/ge/GeKnotVector.h"

#include <algorithm>
#include <cmath>

OdGeKnotVector OdGeKnotVector::uniformClamped(int numControlPoints, int degree) {
    OdGeKnotVector kv;
    // With 5 control points and degree 3 there are 2 spans, giving 0,0,0,0,0.5,1,1,1,1: nine
    // knots, which is 5 + 3 + 1. Too few control points still yield one span.
    const int spans = std::max(1, numControlPoints - degree);
    for (int i = 0; i <= degree; ++i) {
        kv.append(0.0);
    }
    for (int i = 1; i < spans; ++i) {
        kv.append(static_cast<double>(i) / spans);
    }
    for (int i = 0; i <= degree; ++i) {
        kv.append(1.0);
    }
    return kv;
}

OdGeKnotVector& OdGeKnotVector::insert(double knot) {
    m_knots.insert(std::upper_bound(m_knots.begin(), m_knots.end(), knot), knot);
    return *this;
}

OdGeKnotVector& OdGeKnotVector::insertAt(int index, double knot, int multiplicity) {
    // An index outside the array is pulled to the nearest end, and a multiplicity of zero or less
    // inserts nothing.
    index = std::clamp(index, 0, length());
    m_knots.insert(m_knots.begin() + index, static_cast<std::size_t>(std::max(0, multiplicity)), knot);
    return *this;
}

OdGeKnotVector& OdGeKnotVector::removeAt(int index) {
    if (index >= 0 && index < length()) {
        m_knots.erase(m_knots.begin() + index);
    }
    return *this;
}

OdGeKnotVector& OdGeKnotVector::reverse() {
    if (m_knots.empty()) {
        return *this;
    }
    const double sum = m_knots.front() + m_knots.back();
    std::reverse(m_knots.begin(), m_knots.end());
    for (double& k : m_knots) {
        // Subtracting from first + last restores ascending order and keeps the range: 0,0,1,3
        // becomes 0,2,3,3.
        k = sum - k;
    }
    return *this;
}

OdGeKnotVector& OdGeKnotVector::setRange(double lower, double upper) {
    if (m_knots.empty()) {
        return *this;
    }
    // The first knot is copied because the loop overwrites it. Mapping 0,1,4 onto [10, 20] gives
    // 10,12.5,20; a zero span collapses every knot to lower.
    const double a = m_knots.front();
    const double span = m_knots.back() - a;
    for (double& k : m_knots) {
        k = span > 0.0 ? lower + (k - a) / span * (upper - lower) : lower;
    }
    return *this;
}

int OdGeKnotVector::multiplicityAt(int index) const {
    if (index < 0 || index >= length()) {
        return 0;
    }
    return multiplicityAt(m_knots[static_cast<std::size_t>(index)]);
}

int OdGeKnotVector::multiplicityAt(double param) const {
    return static_cast<int>(std::count_if(m_knots.begin(), m_knots.end(),
                                          [&](double k) { return std::fabs(k - param) <= m_tol; }));
}

bool OdGeKnotVector::isOn(double param) const {
    return multiplicityAt(param) > 0;
}

void OdGeKnotVector::getDistinctKnots(OdGeDoubleArray& knots, OdGeDoubleArray* multiplicities) const {
    knots.clear();
    if (multiplicities != nullptr) {
        multiplicities->clear();
    }
    for (double k : m_knots) {
        // The comparison is with the first knot of the current group, not the previous knot, so a
        // chain of close values cannot stretch a group beyond m_tol.
        if (!knots.empty() && std::fabs(k - knots.back()) <= m_tol) {
            if (multiplicities != nullptr) {
                multiplicities->back() += 1.0;
            }
            continue;
        }
        knots.push_back(k);
        if (multiplicities != nullptr) {
            multiplicities->push_back(1.0);
        }
    }
}

int OdGeKnotVector::numIntervals() const {
    OdGeDoubleArray distinct;
    getDistinctKnots(distinct);
    return std::max(0, static_cast<int>(distinct.size()) - 1);
}

int OdGeKnotVector::findSpan(int degree, double param) const {
    const int n = length() - degree - 2;  // index of the last control point
    if (n < degree) {
        return degree;
    }
    // For knots 0,0,0,0,0.5,1,1,1,1 and degree 3, n is 4: param 1 gives span 4, and param 0.25
    // reaches the search below and gives span 3.
    if (param >= m_knots[static_cast<std::size_t>(n + 1)]) {
        // The end of the domain belongs to the last non-empty span.
        int span = n;
        while (span > degree &&
               m_knots[static_cast<std::size_t>(span)] >= m_knots[static_cast<std::size_t>(n + 1)]) {
            --span;
        }
        return span;
    }
    if (param <= m_knots[static_cast<std::size_t>(degree)]) {
        int span = degree;
        // Skips zero-length spans when the start knot is repeated beyond index degree; parameters
        // before the domain land here too.
        while (span < n &&
               m_knots[static_cast<std::size_t>(span + 1)] <= m_knots[static_cast<std::size_t>(degree)]) {
            ++span;
        }
        return span;
    }
    const auto first = m_knots.begin() + degree;
    const auto last = m_knots.begin() + n + 2;
    const int span = static_cast<int>(std::upper_bound(first, last, param) - m_knots.begin()) - 1;
    return std::clamp(span, degree, n);
}

bool OdGeKnotVector::isValid(int degree, int numControlPoints) const {
    if (degree < 1 || numControlPoints < degree + 1 || length() != numControlPoints + degree + 1) {
        return false;
    }
    for (int i = 1; i < length(); ++i) {
        if (m_knots[static_cast<std::size_t>(i)] < m_knots[static_cast<std::size_t>(i - 1)] ||
            !std::isfinite(m_knots[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    // The domain between these two knots must have positive length, so a vector of equal knots is
    // rejected.
    return m_knots[static_cast<std::size_t>(numControlPoints)] > m_knots[static_cast<std::size_t>(degree)];
}
