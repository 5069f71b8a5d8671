/*
 * Checks splitting a text into fields and reading name and value pairs from it. SplitText keeps
 * separator offsets, counted from 0, and derives fields from the gaps between them. A few small
 * offsets are packed into the count itself, which is then negative; otherwise the count is the
 * number of separators in an array.
 */
#include "foundation/text/split_text.h"

#include <gtest/gtest.h>

#include "tests/support/test_main.h"

namespace zt {
namespace {

Utf8Text t(std::string_view s) {
    return Utf8Text::fromBytes(s);
}

TEST(SplitText, ShortListsStayPackedLongOnesMoveToTheArray) {
    SplitText s;
    s.split(t("a,b,c"), ',');
    EXPECT_LT(s.encodedCount(), 0);
    EXPECT_EQ(s.separatorAt(0), 1);
    EXPECT_EQ(s.separatorAt(1), 3);
    EXPECT_EQ(s.fieldCount(), 3);
    EXPECT_EQ(s.fieldText(2).view(), "c");

    s.split(t("a,b,c,d,e,f,g"), ',');
    EXPECT_EQ(s.encodedCount(), 6);
    EXPECT_EQ(s.fieldText(6).view(), "g");
    EXPECT_EQ(s.separatorAt(5), 11);

    // The separator at offset 63 no longer fits the packed form; 62 in the next case still does.
    std::string far(63, 'x');
    far += ",y";
    s.split(t(far), ',');
    EXPECT_EQ(s.encodedCount(), 1);
    EXPECT_EQ(s.fieldText(1).view(), "y");

    std::string edge(62, 'x');
    edge += ",y";
    s.split(t(edge), ',');
    EXPECT_LT(s.encodedCount(), 0);
    EXPECT_EQ(s.separatorAt(0), 62);
    EXPECT_EQ(packedFieldCount(s.encodedCount()), 1);
}

TEST(SplitText, FieldCountsAndRanges) {
    SplitText s;
    s.split(t(""), ',');
    EXPECT_EQ(s.fieldCount(), 0);
    s.split(t("abc"), ',');
    EXPECT_EQ(s.fieldCount(), 1);
    s.split(t(","), ',');
    EXPECT_EQ(s.fieldCount(), 2);

    s.split(t("a,,b"), ',');
    int32_t start = -1, length = -1;
    // An empty field returns false but still reports its start. Indexes outside the list give a
    // start of 0 or the text's length, 4.
    EXPECT_FALSE(s.fieldRange(1, start, length));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(s.fieldInt(1, 9), 9);
    EXPECT_FALSE(s.fieldRange(-1, start, length));
    EXPECT_EQ(start, 0);
    EXPECT_FALSE(s.fieldRange(5, start, length));
    EXPECT_EQ(start, 4);
    EXPECT_TRUE(s.fieldText(7).isEmpty());
    EXPECT_EQ(s.fieldString(2), u"b");

    s.split(t("12, 2.5"), ',');
    EXPECT_EQ(s.fieldInt(0, -1), 12);
    EXPECT_DOUBLE_EQ(s.fieldFloat(1, -1), 2.5);
}

TEST(SplitText, SplitFromRecordsTheStartAsASeparator) {
    SplitText s;
    // Offset 3 counts as a separator, so the 'd' there belongs to neither field.
    s.splitFrom(t("abcdefgh"), 3, ',');
    EXPECT_EQ(s.fieldCount(), 2);
    EXPECT_EQ(s.fieldText(0).view(), "abc");
    EXPECT_EQ(s.fieldText(1).view(), "efgh");
    s.splitFrom(t("abc"), 3, ',');
    EXPECT_EQ(s.fieldCount(), 1);
}

TEST(ParseNamedValues, NamesInListOrder) {
    Utf8TextList names;
    names.addName(u"A", 0);
    names.addName(u"B", 1);
    Utf8TextList values;
    EXPECT_EQ(parseNamedValues(names, values, t("a=1;b = 2 "), '=', ';'), 2);
    EXPECT_EQ(values.at(0).view(), "1");
    EXPECT_EQ(values.at(1).view(), "2");
    // Names must follow the list's order. After b the search does not go back to a, and the
    // failure is the complement of its offset, ~4 = -5.
    EXPECT_EQ(parseNamedValues(names, values, t("b=2;a=1"), '=', ';'), ~4);
    EXPECT_EQ(parseNamedValues(names, values, t(" a"), '=', ';'), ~1);
    // Both pairs are counted, and the later value replaces the earlier one.
    EXPECT_EQ(parseNamedValues(names, values, t("a=1;a=3"), '=', ';'), 2);
    EXPECT_EQ(values.at(0).view(), "3");
}

TEST(ParseNamedValues, IdsPlaceValues) {
    Utf8TextList names;
    names.addName(u"x", 2);
    names.addName(u"y", 5);
    EXPECT_TRUE(names.hasIds());
    EXPECT_ASSERTION(names.addName(u"z", 5), "ascend");
    Utf8TextList values;
    EXPECT_EQ(parseNamedValues(names, values, t("x=a;y=b"), '=', ';'), 2);
    // The highest id is 5, so the list grows to 6 entries and the unused ones stay empty.
    EXPECT_EQ(values.count(), 6);
    EXPECT_EQ(values.at(2).view(), "a");
    EXPECT_EQ(values.at(5).view(), "b");
    EXPECT_TRUE(values.at(0).isEmpty());
}

} // namespace
} // namespace zt
