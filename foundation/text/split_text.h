#pragma once
// SplitText: the field splitter. Up to five separator offsets (each below 63) are packed into the
// one 32-bit count field, so short values split without allocating; longer lists move to an array.
#include <cstdint>
#include <vector>

#include "foundation/text/utf8_text.h"

namespace zt {

// The number of non-zero 6-bit groups of a packed separator count, at most 5.
int32_t packedFieldCount(int32_t separatorCount);

class SplitText {
public:
    void split(const Utf8Text& text, uint8_t separator);
    void splitFrom(const Utf8Text& text, int32_t startIndex, uint8_t separator);
    void splitString(const String& text, uint8_t separator);
    void addSeparator(int32_t offset);

    const Utf8Text& text() const { return text_; }
    int32_t separatorCount() const;
    int32_t fieldCount() const;
    int32_t separatorAt(int32_t i) const;
    bool fieldRange(int32_t i, int32_t& start, int32_t& length) const;
    String fieldString(int32_t i) const;
    Utf8Text fieldText(int32_t i) const;
    int32_t fieldInt(int32_t i, int32_t defaultValue) const;
    double fieldFloat(int32_t i, double defaultValue) const;
    // The raw count field: 0, a positive array count, or the packed form with bit 31 set.
    int32_t encodedCount() const { return separatorCount_; }

private:
    void reset(const Utf8Text& text);

    Utf8Text text_;
    int32_t separatorCount_ = 0;
    std::vector<int32_t> separators_;
};

// A list of names with optional caller ids.
class Utf8TextList {
public:
    int32_t count() const { return count_; }
    int32_t appendSlot();
    int32_t add(const Utf8Text& text);
    // Ids must ascend strictly.
    void addName(const String& name, int32_t id);
    const Utf8Text& at(int32_t i) const { return items_[static_cast<size_t>(i)]; }
    void setAt(int32_t i, Utf8Text text) { items_[static_cast<size_t>(i)] = std::move(text); }
    // The caller id of position i (the position itself while no id differs).
    int32_t idAt(int32_t i) const { return ids_.empty() ? i : ids_[static_cast<size_t>(i)]; }
    bool hasIds() const { return !ids_.empty(); }
    void clear();
    void resize(int32_t count);

private:
    std::vector<Utf8Text> items_;
    int32_t count_ = 0;
    std::vector<int32_t> ids_;
};

// Parses name, nameSeparator, value, pairSeparator, ... into values (indexed like names, or by
// their ids). Returns the number of pairs, or the complement of the offset of a name that has no
// separator or is not found in list order.
int32_t parseNamedValues(const Utf8TextList& names, Utf8TextList& values, const Utf8Text& text, uint8_t nameSeparator,
                         uint8_t pairSeparator);

} // namespace zt
