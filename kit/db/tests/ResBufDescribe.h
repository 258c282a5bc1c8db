/*
 * Turns a chain of items into one string per item, so that a test can compare whole chains as
 * vectors of strings and a mismatch shows as readable text. describeChain follows the links and
 * hands each item to describe, which picks the getter by the kind of value held.
 */
#pragma once
// Chain items told as text for the tests' comparisons: "code kind value", the kind being what the item
// holds whatever its code says.

#include <cstdio>
#include <string>
#include <vector>

#include "kit/db/ResBuf.h"

namespace db_test {

// The item must not be null. Code 90 holding the integer 5 gives "90 int 5".
inline std::string describe(const OdResBuf* rb) {
    std::string s = std::to_string(rb->restype()) + " ";
    switch (rb->valueKind()) {
        case OdResBuf::kNoValue:
            return s + "none";
        case OdResBuf::kInt64Value:
            return s + "int " + std::to_string(rb->getInt64());
        case OdResBuf::kDoubleValue: {
            char buf[64];
            // %g keeps six significant digits, so 0.1234567 comes out as 0.123457 and finer
            // differences do not show.
            std::snprintf(buf, sizeof buf, "real %g", rb->getDouble());
            return s + buf;
        }
        case OdResBuf::kStringValue:
            return s + "text " + rb->getString().toUtf8();
        case OdResBuf::kPointValue: {
            const OdGePoint3d p = rb->getPoint3d();
            char buf[96];
            std::snprintf(buf, sizeof buf, "point %g,%g,%g", p.x, p.y, p.z);
            return s + buf;
        }
        case OdResBuf::kHandleValue:
            return s + "handle " + rb->getHandle().ascii().toUtf8();
        case OdResBuf::kObjectIdValue:
            return s + "id " + rb->getObjectId().getHandle().ascii().toUtf8();
        case OdResBuf::kBinaryValue: {
            std::string hex;
            // Two hex digits and the terminating zero.
            char buf[3];
            for (unsigned char b : rb->getBinaryChunk()) {
                std::snprintf(buf, sizeof buf, "%02X", b);
                hex += buf;
            }
            return s + "bytes " + hex;
        }
    }
    return s + "?";
}

// A null chain gives an empty vector.
inline std::vector<std::string> describeChain(const OdResBuf* rb) {
    std::vector<std::string> out;
    for (; rb; rb = rb->nextItem())
        out.push_back(describe(rb));
    return out;
}

}  // namespace db_test
