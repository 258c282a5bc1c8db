// A table's groups in the form of each DXF version: a cell's overrides and text go as group 177 and
// group 1 before 2007 and as group 91 and a value from 2007 on, either form turns into the other, and the
// table data's version (280) is there from 2010 on.
#include <gtest/gtest.h>

#include <string>

#include "kit/db/DbTable.h"
#include "kit/db/ResBuf.h"

namespace {

// A table's own groups as "code=value" items, one after the other (numbers as reals: an integer group
// and a real one of the same code and value are told apart by their code's kind anyway).
std::string text(const OdResBuf* rb) {
    std::string out;
    for (; rb; rb = rb->next().get()) {
        const std::string s = rb->getString().toUtf8();
        out += std::to_string(rb->restype()) + "=" + (s.empty() ? std::to_string(rb->getDouble()) : s) + " ";
    }
    return out;
}

void add(OdResBufPtr& head, OdResBuf*& tail, OdResBufPtr rb) {
    tail = tail ? odResBufLink(tail, std::move(rb)) : (head = std::move(rb)).get();
}

// One row of two cells: a text with an override beyond 16 bits (when `wide`; the old form holds 16), and
// an empty one; in the old form or the value form, the block reference's defaults written out or left out.
OdResBufPtr table(bool valueForm, bool defaults, bool dataVersion, bool wide) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    add(head, tail, OdResBuf::newRb(100, OdString(L"AcDbBlockReference")));
    add(head, tail, OdResBuf::newRb(2, OdString(L"*T1")));
    add(head, tail, OdResBuf::newRb(10, 5.0));
    add(head, tail, OdResBuf::newRb(20, 6.0));
    add(head, tail, OdResBuf::newRb(30, 0.0));
    if (defaults) {
        add(head, tail, OdResBuf::newRb(41, 1.0));
        add(head, tail, OdResBuf::newRb(50, 0.0));
        add(head, tail, OdResBuf::newRb(210, 0.0));
        add(head, tail, OdResBuf::newRb(220, 0.0));
        add(head, tail, OdResBuf::newRb(230, 1.0));
    }
    add(head, tail, OdResBuf::newRb(100, OdString(L"AcDbTable")));
    if (dataVersion)
        add(head, tail, OdResBuf::newRb(280, std::int64_t{0}));
    add(head, tail, OdResBuf::newRb(91, std::int64_t{1}));
    add(head, tail, OdResBuf::newRb(92, std::int64_t{2}));
    add(head, tail, OdResBuf::newRb(141, 8.0));
    add(head, tail, OdResBuf::newRb(142, 20.0));
    add(head, tail, OdResBuf::newRb(142, 20.0));
    for (const wchar_t* cell : {L"A1", L""}) {
        const bool empty = *cell == 0;
        add(head, tail, OdResBuf::newRb(171, std::int64_t{1}));
        add(head, tail, OdResBuf::newRb(175, std::int64_t{1}));
        add(head, tail, OdResBuf::newRb(176, std::int64_t{1}));
        const std::int64_t overrides = empty || !wide ? 0x20 : 0x40020;
        add(head, tail, valueForm ? OdResBuf::newRb(91, overrides) : OdResBuf::newRb(177, overrides & 0xFFFF));
        add(head, tail, OdResBuf::newRb(178, std::int64_t{0}));
        add(head, tail, OdResBuf::newRb(145, 0.0));
        if (valueForm) {
            add(head, tail, OdResBuf::newRb(92, std::int64_t{0}));
            add(head, tail, OdResBuf::newRb(301, OdString(L"CELL_VALUE")));
            add(head, tail, OdResBuf::newRb(93, std::int64_t{empty ? 7 : 6}));
            add(head, tail, OdResBuf::newRb(90, std::int64_t{empty ? 0 : 4}));
            if (!empty)
                add(head, tail, OdResBuf::newRb(1, OdString(cell)));
            add(head, tail, OdResBuf::newRb(94, std::int64_t{0}));
            add(head, tail, OdResBuf::newRb(300, OdString()));
            add(head, tail, OdResBuf::newRb(302, OdString(cell)));
            add(head, tail, OdResBuf::newRb(304, OdString(L"ACVALUE_END")));
        } else {
            add(head, tail, OdResBuf::newRb(1, OdString(cell)));
        }
        // The cell's text height override, after its text in either form.
        add(head, tail, OdResBuf::newRb(140, 2.5));
    }
    return head;
}

TEST(TableDxfForm, EachVersionGetsItsFormFromEither) {
    struct Case {
        OdDb::DwgVersion version;
        bool valueForm, dataVersion;
    };
    const Case cases[] = {
        {OdDb::vAC15, false, false}, {OdDb::vAC18, false, false}, {OdDb::vAC21, true, false},
        {OdDb::vAC24, true, true},   {OdDb::vAC27, true, true},   {OdDb::vAC32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        for (bool fromValueForm : {false, true})
            for (bool defaults : {false, true}) {
                // Bits past 16 come through only from the value form into the value form.
                const std::string want =
                    text(table(c.valueForm, false, c.dataVersion, fromValueForm && c.valueForm).get());
                OdResBufPtr source = table(fromValueForm, defaults, fromValueForm, fromValueForm);
                EXPECT_EQ(text(odDbTableGroupsForVersion(source.get(), c.version).get()), want)
                    << (fromValueForm ? "from the value form" : "from the old form")
                    << (defaults ? ", defaults written" : "");
            }
    }
}

}  // namespace
