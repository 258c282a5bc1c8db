#pragma once

// Tolerances for comparing points (distance) and vectors (direction/length), 1e-10 by default.
class OdGeTol {
public:
    // Not explicit: a plain number can stand wherever a tolerance is expected.
    OdGeTol(double t = 1e-10) : m_equalPoint(t), m_equalVector(t) {}
    OdGeTol(double equalPoint, double equalVector) : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

    double equalPoint() const { return m_equalPoint; }
    double equalVector() const { return m_equalVector; }
    void setEqualPoint(double v) { m_equalPoint = v; }
    void setEqualVector(double v) { m_equalVector = v; }

private:
    double m_equalPoint;
    double m_equalVector;
};
