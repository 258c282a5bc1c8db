// A light's colour in the form of each DXF version: before 2004 the colour's 32-bit value as the part's
// second group 90, from 2004 on an index (63) with the true colour beside it (421); either form turns into
// the other and back, and the groups around it stay as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/db/DbLight.h"
#include "kit/db/ResBuf.h"

namespace {

std::string text(const OdResBuf* rb) {
    std::string out;
    for (; rb; rb = rb->next().get()) {
        const std::string s = rb->getString().toUtf8();
        out += std::to_string(rb->restype()) + "=" + (s.empty() ? std::to_string(rb->getInt64()) : s) + " ";
    }
    return out;
}

// The light's part up to the groups after its colour; the colour as `colour` gives it.
OdResBufPtr light(void (*colour)(OdResBufPtr& head, OdResBuf*& tail)) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    auto add = [&](OdResBufPtr rb) { tail = tail ? odResBufLink(tail, std::move(rb)) : (head = std::move(rb)).get(); };
    add(OdResBuf::newRb(100, OdString(L"AcDbLight")));
    add(OdResBuf::newRb(90, std::int64_t{1}));
    add(OdResBuf::newRb(1, OdString(L"Spotlight1")));
    add(OdResBuf::newRb(70, std::int64_t{3}));
    add(OdResBuf::newRb(290, std::int64_t{1}));
    colour(head, tail);
    add(OdResBuf::newRb(291, std::int64_t{0}));
    add(OdResBuf::newRb(91, std::int64_t{256}));
    return head;
}

struct Case {
    const char* what;
    void (*later)(OdResBufPtr&, OdResBuf*&);
    std::int64_t older;  // the second group 90
};

void link(OdResBuf*& tail, OdResBufPtr rb) {
    tail = odResBufLink(tail, std::move(rb));
}

const Case kCases[] = {
    {"an index", [](OdResBufPtr&, OdResBuf*& t) { link(t, OdResBuf::newRb(63, std::int64_t{5})); },
     std::int32_t(0xC3000005u)},
    {"BYLAYER", [](OdResBufPtr&, OdResBuf*& t) { link(t, OdResBuf::newRb(63, std::int64_t{256})); },
     std::int32_t(0xC0000000u)},
    {"BYBLOCK", [](OdResBufPtr&, OdResBuf*& t) { link(t, OdResBuf::newRb(63, std::int64_t{0})); },
     std::int32_t(0xC1000000u)},
    {"a true colour",
     [](OdResBufPtr&, OdResBuf*& t) {
         link(t, OdResBuf::newRb(63, std::int64_t{7}));
         link(t, OdResBuf::newRb(421, std::int64_t{0xFFFFFF}));
     },
     std::int32_t(0xC2FFFFFFu)},
};

TEST(LightDxfForm, TheColourGoesInTheFormOfTheVersionWritten) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const OdResBufPtr later = light(c.later);
        const std::int64_t older = c.older;
        const OdResBufPtr want = light([](OdResBufPtr&, OdResBuf*&) {});
        OdResBufPtr made = odDbLightGroupsForVersion(later.get(), OdDb::vAC15);
        // The older form: the colour's value after the status, nothing else changed.
        std::string expected = text(want.get());
        expected.insert(expected.find("291="), "90=" + std::to_string(older) + " ");
        EXPECT_EQ(text(made.get()), expected);
        EXPECT_EQ(text(odDbLightGroupsForVersion(made.get(), OdDb::vAC18).get()), text(later.get()));
        EXPECT_EQ(text(odDbLightGroupsForVersion(later.get(), OdDb::vAC32).get()), text(later.get()));
        EXPECT_EQ(text(odDbLightGroupsForVersion(made.get(), OdDb::vAC14).get()), expected);
    }
}

}  // namespace
