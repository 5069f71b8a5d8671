/*
 * Leaves counted objects alive on purpose, asks for the leak report as text, and checks its lines
 * before freeing them. A class template supplies as many distinct classes as a test needs.
 */
#include "foundation/core/leak_report.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/core/ref_counted_object.h"

namespace zt {
namespace {

// Each N makes a separate class with its own name and size, so it gets a report line of its own.
template <int N> class Leaky : public RefCountedObject { char payload_[N]; };

TEST(LeakReport, GroupsByClassNewestFirstSeenFirstAndCapsTheTable) {
    std::vector<RefCountedObject*> leaked;
    // Everything already alive is reported too; only the lines of our classes are checked.
    leaked.push_back(new Leaky<8>);
    leaked.push_back(new Leaky<8>);
    // Created last, so its line must come before that of Leaky<8>.
    leaked.push_back(new Leaky<16>);
    std::string folder = ::testing::TempDir() + "zoetrope-leaks";
    leakReportFolder = folder;
    std::string text = reportLeakedObjects();
    // The folder is a global shared with other tests, so it is cleared right after the report.
    leakReportFolder.clear();
    auto first = text.find("Leaky<8>: 2 objects, " + std::to_string(2 * sizeof(Leaky<8>)) + " bytes\n");
    auto second = text.find("Leaky<16>: 1 objects, " + std::to_string(sizeof(Leaky<16>)) + " bytes\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(second, first);
    EXPECT_EQ(text.find("more classes"), std::string::npos);
    for (auto* o : leaked) o->free();
}

template <int... I> void leakClasses(std::vector<RefCountedObject*>& out, std::integer_sequence<int, I...>) {
    (out.push_back(new Leaky<I + 1>), ...);
}

TEST(LeakReport, MoreThan128ClassesEndWithTheOverflowText) {
    std::vector<RefCountedObject*> leaked;
    leakClasses(leaked, std::make_integer_sequence<int, 130>{});
    leakReportFolder = ::testing::TempDir() + "zoetrope-leaks";
    std::string text = reportLeakedObjects();
    leakReportFolder.clear();
    EXPECT_NE(text.find("more classes"), std::string::npos);
    EXPECT_EQ(text.find("Leaky<130>"), std::string::npos);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // The 130 classes alone exceed the table, so this count does not depend on what else is alive.
    EXPECT_EQ(lines, 129u);
    for (auto* o : leaked) o->free();
}

} // namespace
} // namespace zt
