#pragma once
// The segments of a document on its timeline, one per page section in document order: each
// starts where the pages before it end, its second time lies its incoming transition later, and
// its offset is its settle time. An endless timeline repeats: segment i of a later round is
// segment i mod count shifted by whole rounds. The timeline also carries the presentation
// settings (the timeline section), the run-state flag, the own-path setting and the segment
// notification.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/settings/settings_tree.h"

namespace zt {

class FormWindow;

struct SegmentInfo {
    double start = 0;  // ms
    double second = 0; // ms: up to here a position still counts for the segment before, stepping back
    double offset = 0; // ms
};

class DocumentTimeline : public RefCountedObject {
public:
    // The offset of a segment without a settle time. Zero, as callers add offsets to starts
    // unconditionally: a negative marker would land in the page before.
    static constexpr double noOffset = 0.0;

    explicit DocumentTimeline(SettingsDocument* settings);

    int32_t segmentCount() const { return static_cast<int32_t>(segments_.size()); }
    // 0 endless (indices wrap), 1 the end closes the window, 2 the end stays.
    uint8_t endBehaviour() const { return endBehaviour_; }
    // Empty outside 0..count-1.
    String segmentName(int32_t index) const;
    // Index count gives the end of the last segment (total, total, no offset) when the timeline
    // ends; beyond the count an endless timeline wraps. Negative indices read as 0.
    SegmentInfo segmentInfo(int32_t index) const;
    // The segment at a time (ms): the last one starting at or before it; 0 for negative times;
    // clamped to count - 1 when the timeline ends, unwrapped over rounds when it is endless.
    int32_t segmentIndexAt(double time) const;
    double totalDuration() const { return total_; }

    // The timeline section, or null when the document has none.
    SettingsContainer* settings() const { return settings_; }
    bool runState() const;
    String ownPath() const;

    // The form window that shows the document; not owned.
    void setNotificationTarget(FormWindow* form) { target_ = form; }
    FormWindow* notificationTarget() const { return target_; }
    // A segment came up (index 0..count-1): logs "segment N (name)", N counted from 1.
    void notifySegment(int32_t index);

protected:
    void teardown() override;

private:
    struct Segment {
        String name;
        SegmentInfo info;
    };
    int32_t indexWithinRound(double time) const;

    Ref<SettingsDocument> document_;
    SettingsContainer* settings_ = nullptr;
    std::vector<Segment> segments_;
    double total_ = 0;
    uint8_t endBehaviour_ = 1;
    FormWindow* target_ = nullptr;
};

} // namespace zt
