/*
 * Checks the global hook that is asked whether to go on: with none installed the answer is true,
 * otherwise the hook gets its data pointer and the object, null included, and its answer is passed
 * back.
 */
#include "gui/services/paint_yield.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/core/ref.h"

namespace zt {
namespace {

struct Asked {
    std::vector<RefCountedObject*> objects;
    bool answer = true;
};

bool recordAndAnswer(void* data, RefCountedObject* object) {
    auto* asked = static_cast<Asked*>(data);
    asked->objects.push_back(object);
    return asked->answer;
}

TEST(PaintYieldHook, NoHookGoesOnAndAnInstalledOneAnswersForItsObject) {
    // The hook is global, so the current one is put aside here and restored at the end.
    const PaintYieldHook saved = std::exchange(paintYieldHook, PaintYieldHook{});
    Ref<RefCountedObject> object = makeRef<RefCountedObject>();
    EXPECT_TRUE(askPaintYieldHook(object.get()));

    Asked asked;
    paintYieldHook = {recordAndAnswer, &asked};
    EXPECT_TRUE(askPaintYieldHook(object.get()));
    asked.answer = false;
    EXPECT_FALSE(askPaintYieldHook(nullptr));
    EXPECT_EQ(asked.objects, (std::vector<RefCountedObject*>{object.get(), nullptr}));
    paintYieldHook = saved;
}

} // namespace
} // namespace zt
