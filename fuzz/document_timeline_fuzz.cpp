// Timelines from any settings text: segments stay in order within 32-bit positions, and the
// segment at every start is one that starts there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "app/documents/document_timeline.h"
#include "foundation/settings/settings_text.h"
#include "fuzz/app_fuzz_support.h"

// Parses the input as settings text, builds a timeline from it and walks the segments by rising
// index, going two past the last. Each start is fed back into the index lookup, so both queries
// check each other.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startAppModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    zt::Ref<zt::SettingsDocument> settings = zt::Ref<zt::SettingsDocument>::adopt(zt::newSettingsDocument());
    zt::SettingsLineReader reader(zt::Utf8Text::fromBytes(data, static_cast<int32_t>(size)));
    settings->parse(reader, settings.get());
    zt::Ref<zt::DocumentTimeline> timeline = zt::makeRef<zt::DocumentTimeline>(settings.get());
    const int32_t count = timeline->segmentCount();
    const double longest = std::numeric_limits<int32_t>::max();
    // Negated comparisons also abort on NaN, which a plain `<= 0` would let through.
    if (timeline->endBehaviour() == 0 && !(timeline->totalDuration() > 0)) std::abort();
    double previous = 0;
    for (int32_t i = 0; i <= count + 1; ++i) {
        const zt::SegmentInfo info = timeline->segmentInfo(i);
        if (!(info.start >= previous) || !(info.second >= info.start) || !(info.offset >= 0)) std::abort();
        if (i < count && (info.start > longest || info.second > longest)) std::abort();
        const int32_t at = timeline->segmentIndexAt(info.start);
        // With end behaviour 0, an index at or past the count is accepted.
        if (at < 0 || (timeline->endBehaviour() != 0 && count > 0 && at >= count)) std::abort();
        // Starts are compared, not indices, because empty segments share one: with starts 0, 5, 5,
        // looking up 5 may give 1 or 2.
        if (count > 0 && timeline->segmentInfo(at).start != info.start && i < count) std::abort();
        previous = info.start;
    }
    return 0;
}
