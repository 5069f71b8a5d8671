/*
 * Checks how the text of one settings node is read as int pairs, vectors, colours and keyword
 * flags. Each test runs a table of texts through a reader together with a fallback, and compares
 * what comes back. The helper class turns a table entry into a node, or into a null pointer for a
 * key that is absent, so both go through the same loop.
 */
#include "imaging/settings/setting_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// A key holding value, or no node at all when value is absent.
class Value {
public:
    // An empty text still makes a node, so "" and missing test two different paths. The new node's
    // first reference is adopted, and the node lives as long as this object.
    explicit Value(std::optional<std::string_view> value) {
        if (value)
            node_ = Ref<SettingsNode>::adopt(new SettingsNode(Utf8Text::fromBytes("key"), Utf8Text::fromBytes(*value)));
    }
    const SettingsNode* node() const { return node_.get(); }

private:
    Ref<SettingsNode> node_;
};

constexpr std::nullopt_t missing = std::nullopt;

TEST(SettingValues, IntPairs) {
    // The two halves differ from each other and from the parsed numbers, so a result shows which
    // half came from the fallback.
    const IntPair fallback{-1, -2};
    struct Case {
        std::optional<std::string_view> value;
        IntPair expected;
    };
    // A wrong number of parts gives the whole fallback, while a part that is no number gives up
    // just its own half: "5,x" is {5, -2}. 99999999999 does not fit 32 bits and counts as no
    // number.
    const Case cases[] = {
        {"5,6", {5, 6}},     {"-5,2147483647", {-5, 2147483647}},
        {"5,6,7", fallback}, {"5,x", {5, -2}},
        {"x,6", {-1, 6}},    {"5", fallback},
        {",", fallback},     {"", fallback},
        {missing, fallback}, {"99999999999,1", {-1, 1}},
    };
    for (const Case& c : cases) {
        Value v(c.value);
        EXPECT_EQ(settingIntPair(v.node(), fallback), c.expected) << (c.value ? *c.value : "(no node)");
    }
}

TEST(SettingValues, FloatVectors) {
    const Vec3 fallback3{0.5f, 1.5f, 2.5f};
    struct Case3 {
        std::optional<std::string_view> value;
        Vec3 expected;
    };
    // The same rules with three parts: "1,x,3" takes 1.5 from the fallback's middle. The values
    // are exact in binary, so plain equality holds.
    const Case3 cases3[] = {
        {"1.25,-2,300", {1.25f, -2, 300}},
        {"1,x,3", {1, 1.5f, 3}},
        {"1,2", fallback3},
        {"1,2,3,4", fallback3},
        {"", fallback3},
        {missing, fallback3},
    };
    for (const Case3& c : cases3) {
        Value v(c.value);
        const Vec3 got = settingVec3(v.node(), fallback3);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.z, c.expected.z) << (c.value ? *c.value : "(no node)");
    }

    const Vec4 fallback4{9, 8, 7, 6};
    struct Case4 {
        std::optional<std::string_view> value;
        Vec4 expected;
    };
    // A bad last part takes w = 6 from the fallback; three or five parts take the fallback whole.
    const Case4 cases4[] = {
        {"1,2,3,4", {1, 2, 3, 4}}, {"1,2,3,x", {1, 2, 3, 6}}, {"1,2,3", fallback4},
        {"1,2,3,4,5", fallback4},  {missing, fallback4},
    };
    for (const Case4& c : cases4) {
        Value v(c.value);
        const Vec4 got = settingVec4(v.node(), fallback4);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.z, c.expected.z);
        EXPECT_EQ(got.w, c.expected.w) << (c.value ? *c.value : "(no node)");
    }
}

TEST(SettingValues, ColoursGoThroughTheColourText) {
    const Color fallback = makeColor(1, 2, 3, 4);
    struct Case {
        std::optional<std::string_view> value;
        Color color;
        RgbTriple triple;
    };
    // Without a fourth part alpha is 255, and the triple drops alpha. Five parts are too many and
    // give the fallback in both forms.
    const Case cases[] = {
        {"#102030", makeColor(0x10, 0x20, 0x30, 255), makeRgbTriple(0x10, 0x20, 0x30)},
        {"#102030,64", makeColor(0x10, 0x20, 0x30, 64), makeRgbTriple(0x10, 0x20, 0x30)},
        // A decimal value is a GDI colour reference: red in the low byte.
        {"255", makeColor(255, 0, 0, 255), makeRgbTriple(255, 0, 0)},
        {"7,8,9,0", makeColor(7, 8, 9, 0), makeRgbTriple(7, 8, 9)},
        {"1,2,3,4,5", fallback, makeRgbTriple(1, 2, 3)},
        {"", fallback, makeRgbTriple(1, 2, 3)},
        {missing, fallback, makeRgbTriple(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Value v(c.value);
        // data() serves as a C string because the table's texts are literals, which end in a null
        // character.
        const char* label = c.value ? c.value->data() : "(no node)";
        EXPECT_EQ(settingColor(v.node(), fallback), c.color) << label;
        EXPECT_EQ(settingRgbTriple(v.node(), makeRgbTriple(1, 2, 3)), c.triple) << label;
    }
}

TEST(SettingValues, KeywordFlags) {
    struct Case {
        std::optional<std::string_view> value;
        uint8_t expected;
    };
    // The flags are bold 1, italic 2, underline 4 and strikeout 8. They are combined as bits, not
    // added, so a repeated word changes nothing: "bold,,italic" is 1 | 2 = 3, with the empty part
    // skipped.
    const Case cases[] = {
        {"bold", 1},
        {"italic,underline", 6},
        {"strikeout,bold,italic,underline", 15},
        {"bold,bold,bold", 1},
        {"bold,,italic", 3},
        // Whole texts, compared with case.
        {"Bold,bolder,bol,italic ", 0},
        {"unknown,strikeout", 8},
        {"", 0},
        {missing, 0},
    };
    for (const Case& c : cases) {
        Value v(c.value);
        EXPECT_EQ(settingKeywordFlags(v.node()), c.expected) << (c.value ? *c.value : "(no node)");
    }
}

} // namespace
} // namespace zt
