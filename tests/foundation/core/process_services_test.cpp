/*
 * Covers three process-wide services: the name and state of the instance mutex, the replaceable
 * run-state policy, and the hook that makes glyph fonts. They live in globals, so the tests put
 * back what they change.
 */
#include "foundation/core/process_services.h"

#include <gtest/gtest.h>

#include "foundation/files/file_system.h"

namespace zt {
namespace {

TEST(InstanceMutex, NameIsBuiltFromTheHashesOfPathFolderAndFileName) {
    // ELF hashes, h := h * 16 + unit: "/a/b" gives 218194, "/a" 849, "b" 98.
    EXPECT_EQ(instanceMutexName(u"/a/b"), u"zoetrope-instance-21819484998b");
    // The same file name in another folder must give another name.
    EXPECT_NE(instanceMutexName(u"/one/app"), instanceMutexName(u"/two/app"));
}

TEST(InstanceMutex, AnUnusableMutexCountsAsHeldElsewhere) {
    const host::HANDLE saved = instanceMutex;
    instanceMutex = 0;
    EXPECT_TRUE(isInstanceMutexHeldElsewhere());
    instanceMutex = saved;
}

// Counts its teardowns in an int owned by the test, which must outlive the policy.
class CountingPolicy : public RunStatePolicy {
public:
    explicit CountingPolicy(int& torn)
        : torn_(torn) {}
    bool isRunBlocked() override { return true; }

protected:
    void teardown() override {
        ++torn_;
        RunStatePolicy::teardown();
    }

private:
    int& torn_;
};

TEST(RunState, BaseAnswersNoAndReplacementsFreeTheirPredecessor) {
    RunStatePolicy* base = runStatePolicy();
    EXPECT_EQ(runStatePolicy(), base);
    EXPECT_FALSE(base->beginRun());
    EXPECT_FALSE(base->endRun());
    EXPECT_FALSE(base->isRunBlocked());
    int torn = 0;
    setRunStatePolicy(new CountingPolicy(torn));
    EXPECT_TRUE(runStatePolicy()->isRunBlocked());
    setRunStatePolicy(new CountingPolicy(torn));
    EXPECT_EQ(torn, 1);
    // Null brings back the base behaviour and frees the second policy.
    setRunStatePolicy(nullptr);
    EXPECT_EQ(torn, 2);
    EXPECT_FALSE(runStatePolicy()->isRunBlocked());
}

TEST(GlyphFontHook, DefaultsToMakingNone) {
    // The hook can be called without a null check, but its result may be null.
    ASSERT_NE(glyphFontFactory, nullptr);
    EXPECT_EQ(glyphFontFactory(), nullptr);
}

} // namespace
} // namespace zt
