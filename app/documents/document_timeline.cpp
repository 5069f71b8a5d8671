/*
 * Turns the page sections of a settings document into timed segments once, in the constructor, and
 * then answers lookups both ways, from index to times and from time to index. The running total
 * built there is the start of the next segment and, at the end, the length of one round. Starts
 * therefore never decrease, which the binary search relies on. An endless timeline reduces an
 * index or time to one round, looks it up there and adds the whole rounds back.
 */
#include "app/documents/document_timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app_texts.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace {

// A length read from a page: what is not a positive number counts as 0.
double lengthSetting(const SettingsContainer* page, const char16_t* key) {
    const double value = SettingsNode::getFloat(SettingsContainer::findNamed(page, key), 0.0);
    // NaN fails the first test and infinity the second, so one bad page cannot spoil the running
    // total.
    return value > 0 && std::isfinite(value) ? value : 0.0;
}

// The segment name of a page section ("page NAME"), or false for another section.
bool pageName(const String& section, String& name) {
    const std::size_t word = std::char_traits<char16_t>::length(appTexts::pageSectionWord);
    if (section.size() < word || !sameTextIgnoringCase(section.substr(0, word), appTexts::pageSectionWord))
        return false;
    // A visible character straight after the word makes it a longer word, so "pages" is no page
    // section. The bare word passes and gives a segment with an empty name.
    if (section.size() > word && section[word] > 32) return false;
    std::size_t start = word;
    while (start < section.size() && section[start] <= 32) ++start;
    std::size_t end = section.size();
    while (end > start && section[end - 1] <= 32) --end;
    name = section.substr(start, end - start);
    return true;
}

} // namespace

DocumentTimeline::DocumentTimeline(SettingsDocument* settings)
    : document_(Ref<SettingsDocument>::share(settings)) {
    // A borrowed pointer into the settings document; document_ holds the reference that keeps it
    // valid.
    settings_ = findSection(settings, appTexts::timelineSection);
    const SettingsNodeIndex* sections = settings ? settings->sectionIndex() : nullptr;
    for (int32_t i = 0; i < SettingsNodeIndex::count(sections); ++i) {
        SettingsSection* section = SettingsNodeIndex::sectionAt(sections, i);
        Segment segment;
        if (!section || !pageName(SettingsNode::name(section), segment.name)) continue;
        // Every position must stay a 32-bit millisecond count.
        const double duration =
            std::min(lengthSetting(section, appTexts::durationKey), appTexts::longestTimeline - total_);
        // Capped like the duration but not added to the total, so a transition may outlast its
        // page: 1000 ms with a transition of 1500 gives start 0 and second 1500, while the next
        // page starts at 1000.
        const double transition =
            std::min(lengthSetting(section, appTexts::transitionDurationKey), appTexts::longestTimeline - total_);
        const double settle = SettingsContainer::findNamed(section, appTexts::settleKey)
                                  ? lengthSetting(section, appTexts::settleKey)
                                  : noOffset;
        // total_ still excludes this page here and so is its start. Pages of 1000 and 500 ms start
        // at 0 and 1000 and leave a total of 1500.
        segment.info = {total_, total_ + transition, settle};
        segments_.push_back(std::move(segment));
        total_ += duration;
    }
    const int32_t ending =
        SettingsNode::getInt(SettingsContainer::findNamed(settings_, appTexts::endingKey), appTexts::defaultEnding);
    // A value that is neither of the two named endings counts as staying.
    endBehaviour_ = static_cast<uint8_t>(ending == appTexts::endlessEnding   ? appTexts::endlessEnding
                                         : ending == appTexts::closingEnding ? appTexts::closingEnding
                                                                             : appTexts::stayingEnding);
    // This also keeps a zero total out of the division in segmentIndexAt.
    if (endBehaviour_ == appTexts::endlessEnding && total_ <= 0) {
        // Rounds of no length cannot be counted: stepping forward would never leave the first.
        currentLogger()->log(appTexts::endlessWithoutLengthText + intToStr(segmentCount()));
        endBehaviour_ = appTexts::stayingEnding;
    }
}

void DocumentTimeline::teardown() {
    // Cleared before the document is let go, as the section may go with it.
    settings_ = nullptr;
    document_.reset();
    RefCountedObject::teardown();
}

String DocumentTimeline::segmentName(int32_t index) const {
    return index >= 0 && index < segmentCount() ? segments_[static_cast<std::size_t>(index)].name : String();
}

SegmentInfo DocumentTimeline::segmentInfo(int32_t index) const {
    const int32_t count = segmentCount();
    index = std::max(index, 0);
    if (count == 0) return {};
    if (index < count) return segments_[static_cast<std::size_t>(index)].info;
    if (endBehaviour_ != appTexts::endlessEnding) return {total_, total_, noOffset};
    // Integer division counts the whole rounds. With 3 segments, a total of 6000 and index 7, base
    // is 12000 and the segment is number 1. The offset is relative to the start, so it is not
    // shifted.
    const double base = static_cast<double>(index / count) * total_;
    const SegmentInfo& info = segments_[static_cast<std::size_t>(index % count)].info;
    return {base + info.start, base + info.second, info.offset};
}

int32_t DocumentTimeline::indexWithinRound(double time) const {
    // Finds the first segment that starts after the time; the one before it is the answer. With
    // starts 0, 1000, 1000 and 2500, time 1000 gives index 2, so a page of no length is passed
    // over.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), time,
                                        [](double t, const Segment& s) { return t < s.info.start; });
    return std::max(static_cast<int32_t>(after - segments_.begin()) - 1, 0);
}

int32_t DocumentTimeline::segmentIndexAt(double time) const {
    const int32_t count = segmentCount();
    // Written as a negation so that NaN also gives 0.
    if (!(time > 0) || count == 0) return 0;
    if (endBehaviour_ != appTexts::endlessEnding) return std::min(indexWithinRound(time), count - 1);
    // With a total of 6000, time 13500 gives 2 rounds and 1500 within the round.
    double rounds = std::floor(time / total_);
    double within = time - rounds * total_;
    // The division may round across a round's edge; the remainder says which side is right.
    if (within >= total_) {
        rounds += 1;
        within -= total_;
    } else if (within < 0 && rounds > 0) {
        rounds -= 1;
        within += total_;
    }
    // Kept as a double because rounds times count can exceed 32 bits; the return clamps it before
    // the cast.
    const double index = rounds * count + indexWithinRound(std::max(within, 0.0));
    return index < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(index)
                                                       : std::numeric_limits<int32_t>::max();
}

bool DocumentTimeline::runState() const {
    return SettingsContainer::getBool(settings_, appTexts::runStateKey, false);
}

String DocumentTimeline::ownPath() const {
    return SettingsContainer::getString(settings_, appTexts::ownPathKey, String());
}

void DocumentTimeline::notifySegment(int32_t index) {
    // segmentName does not wrap, so an index past the last page logs an empty name.
    currentLogger()->log(appTexts::segmentLogText + intToStr(index + 1) + appTexts::segmentLogNameOpen +
                         segmentName(index) + appTexts::segmentLogNameClose);
}

} // namespace zt
