#include "tests/support/test_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/core/assert.h"
#include "foundation/core/leak_report.h"

// The undefined-behaviour checker's report says where it came from also when the tests run without
// the options scripts/test.sh gives; the build already makes every such report end the program.
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

namespace zt::test {

namespace {

class ModuleEnvironment : public ::testing::Environment {
public:
    explicit ModuleEnvironment(std::initializer_list<ModuleListSource> modules)
        : modules_(modules) {}
    void SetUp() override {
        auto& registry = ModuleRegistry::global();
        for (auto source : modules_) registry.add(source());
        registry.startAll();
    }
    void TearDown() override { ModuleRegistry::global().stopAll(); }

private:
    std::vector<ModuleListSource> modules_;
};

} // namespace

int runTests(int argc, char** argv, std::initializer_list<ModuleListSource> modules) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests that leak on purpose would otherwise write a report into the user's state folder.
    leakReportDisabled = true;
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment(modules));
    const int result = RUN_ALL_TESTS();
    // Every object the tests made is freed by the time the modules have stopped; what is left
    // is a leak in the code or in a test, and fails the program.
    const std::string leaks = leakedObjectsText();
    if (!leaks.empty()) {
        std::fprintf(stderr, "objects left alive after the tests:\n%s", leaks.c_str());
        return result == 0 ? 1 : result;
    }
    return result;
}

} // namespace zt::test
