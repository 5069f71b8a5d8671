#include "tests/support/test_main.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/leak_report.h"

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
    return RUN_ALL_TESTS();
}

} // namespace zt::test
