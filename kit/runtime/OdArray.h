/*
 * Gives std::vector a second set of names without adding any storage, so vector calls and the
 * calls below can be mixed on one array. Pointers and references to elements follow the vector's
 * rules: a call that grows the array may move its elements. Positions are passed on unchecked.
 */
#pragma once

#include <algorithm>
#include <vector>

// The kit's growable array: a std::vector with the kit's spelling of the common operations.
template <class T>
class OdArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    OdArray() = default;
    OdArray(const std::vector<T>& v) : std::vector<T>(v) {}  // NOLINT(google-explicit-constructor)

    unsigned length() const { return unsigned(this->size()); }
    unsigned logicalLength() const { return length(); }
    bool isEmpty() const { return this->empty(); }
    OdArray& append(const T& v) {
        this->push_back(v);
        return *this;
    }
    OdArray& append(const OdArray& v) {
        this->insert(this->end(), v.begin(), v.end());
        return *this;
    }
    void setLogicalLength(unsigned n) { this->resize(n); }
    // i must be below length(). The elements after it move down by one, so a loop that removes
    // while counting up skips the next element.
    void removeAt(unsigned i) { this->erase(this->begin() + i); }
    void insertAt(unsigned i, const T& v) { this->insert(this->begin() + i, v); }
    void removeAll() { this->clear(); }
    const T* asArrayPtr() const { return this->data(); }
    T* asArrayPtr() { return this->data(); }
    // index is written only on a hit; a start at or past length() gives false.
    bool find(const T& v, unsigned& index, unsigned start = 0) const {
        for (unsigned i = start; i < length(); ++i) {
            if ((*this)[i] == v) {
                index = i;
                return true;
            }
        }
        return false;
    }
    bool contains(const T& v) const { return std::find(this->begin(), this->end(), v) != this->end(); }
    // Drops only the first equal element: {3, 5, 3} without 3 leaves {5, 3}.
    bool remove(const T& v) {
        auto it = std::find(this->begin(), this->end(), v);
        if (it == this->end())
            return false;
        this->erase(it);
        return true;
    }
    T& first() { return this->front(); }
    T& last() { return this->back(); }
    const T& first() const { return this->front(); }
    const T& last() const { return this->back(); }
};

using OdIntArray = OdArray<int>;
using OdUInt8Array = OdArray<unsigned char>;
using OdDoubleArray = OdArray<double>;
using OdBinaryData = OdArray<unsigned char>;
