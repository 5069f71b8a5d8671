/*
 * Splits UTF-8 text into fields by recording separator offsets, and matches name-value text
 * against a list of names. The split functions feed addSeparator, which picks the storage form;
 * separatorCount and separatorAt hide that form from the rest. Fields are not stored: fieldRange
 * works out their bounds on request, and the typed getters build on it. parseNamedValues sizes the
 * value list from the name list and fills its slots by id.
 */
#include "foundation/text/split_text.h"

#include "foundation/core/assert.h"

namespace zt {

namespace {

// This is the sign bit, so the sign of the count field tells the forms apart. The five 6-bit
// groups end at bit 29 and never touch it.
constexpr int32_t packedFlag = int32_t(0x80000000u);
// Offsets are stored plus one, because a zero group means unused; 62 becomes 63, the largest value
// a group holds.
constexpr int32_t maxPackedOffset = 62;
constexpr int packedSlots = 5;

} // namespace

int32_t packedFieldCount(int32_t separatorCount) {
    uint32_t bits = static_cast<uint32_t>(separatorCount);
    int32_t n = 0;
    while (n < packedSlots && ((bits >> (6 * n)) & 63) != 0) ++n;
    return n;
}

void SplitText::reset(const Utf8Text& text) {
    text_ = text;
    separatorCount_ = 0;
    separators_.clear();
}

void SplitText::addSeparator(int32_t offset) {
    // A positive count means the array form is in use, and it stays so until reset.
    if (separatorCount_ > 0) {
        if (separators_.size() == separators_.capacity())
            separators_.reserve(separators_.empty() ? 8 : separators_.capacity() * 2);
        separators_.push_back(offset);
        ++separatorCount_;
        return;
    }
    int32_t packed = separatorCount_ < 0 ? packedFieldCount(separatorCount_) : 0;
    if (packed < packedSlots && offset >= 0 && offset <= maxPackedOffset) {
        uint32_t bits = static_cast<uint32_t>(separatorCount_ == 0 ? packedFlag : separatorCount_);
        // Offsets 3 and 7 are stored as groups 4 and 8, which makes the field 0x80000204.
        bits |= static_cast<uint32_t>(offset + 1) << (6 * packed);
        separatorCount_ = static_cast<int32_t>(bits);
        return;
    }
    // Move the packed offsets into the array form, then append.
    separators_.clear();
    separators_.reserve(8);
    // When the very first offset is too large to pack, packed is 0, the loop copies nothing and
    // the array starts with that offset.
    uint32_t bits = static_cast<uint32_t>(separatorCount_);
    for (int32_t k = 0; k < packed; ++k) separators_.push_back(static_cast<int32_t>((bits >> (6 * k)) & 63) - 1);
    separators_.push_back(offset);
    separatorCount_ = static_cast<int32_t>(separators_.size());
}

void SplitText::split(const Utf8Text& text, uint8_t separator) {
    splitFrom(text, -1, separator);
}

// A startIndex of 0 or more is recorded as a separator whatever byte stands there, so field 0 is
// all the text before it and the search goes on behind it. At or past the end, the whole text
// stays one field. A negative one searches from the beginning.
void SplitText::splitFrom(const Utf8Text& text, int32_t startIndex, uint8_t separator) {
    reset(text);
    int32_t n = text.length();
    int32_t i = 0;
    if (startIndex >= 0) {
        if (startIndex >= n) return;
        addSeparator(startIndex);
        i = startIndex + 1;
    }
    const uint8_t* p = text.data();
    for (; i < n; ++i)
        if (p[i] == separator) addSeparator(i);
}

void SplitText::splitString(const String& text, uint8_t separator) {
    split(toUtf8Text(text), separator);
}

int32_t SplitText::separatorCount() const {
    return separatorCount_ < 0 ? packedFieldCount(separatorCount_) : separatorCount_;
}

// Empty text has no fields, while text without a separator has one.
int32_t SplitText::fieldCount() const {
    return text_.isEmpty() ? 0 : separatorCount() + 1;
}

int32_t SplitText::separatorAt(int32_t i) const {
    if (i < 0 || i >= separatorCount()) return -1;
    if (separatorCount_ < 0) return static_cast<int32_t>((static_cast<uint32_t>(separatorCount_) >> (6 * i)) & 63) - 1;
    return separators_[static_cast<size_t>(i)];
}

// Returns false for an empty field as well as for an index out of range, so the getters give their
// default for both. In "a,,b" field 1 starts at 2 and ends at 2, which gives length 0.
bool SplitText::fieldRange(int32_t i, int32_t& start, int32_t& length) const {
    int32_t separators = separatorCount();
    if (text_.isEmpty() || i < 0) {
        start = 0;
        length = 0;
        return false;
    }
    if (i > separators) {
        start = text_.length();
        length = 0;
        return false;
    }
    start = i == 0 ? 0 : separatorAt(i - 1) + 1;
    int32_t end = i == separators ? text_.length() : separatorAt(i);
    length = end - start;
    return length > 0;
}

String SplitText::fieldString(int32_t i) const {
    int32_t start, length;
    return fieldRange(i, start, length) ? text_.toString(start, length) : String();
}

Utf8Text SplitText::fieldText(int32_t i) const {
    int32_t start, length;
    return fieldRange(i, start, length) ? text_.subText(start, length) : emptyUtf8Text;
}

int32_t SplitText::fieldInt(int32_t i, int32_t defaultValue) const {
    int32_t start, length;
    return fieldRange(i, start, length) ? text_.parseIntRange(defaultValue, start, length) : defaultValue;
}

double SplitText::fieldFloat(int32_t i, double defaultValue) const {
    int32_t start, length;
    return fieldRange(i, start, length) ? text_.parseFloatRange(defaultValue, start, length) : defaultValue;
}

// Names and values

int32_t Utf8TextList::appendSlot() {
    if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 16 : items_.capacity() * 2);
    items_.emplace_back();
    // ids_ stays empty while every id equals its position. Once it is in use it must grow with
    // items_, so the position goes in as a provisional id.
    if (!ids_.empty()) ids_.push_back(count_);
    return count_++;
}

int32_t Utf8TextList::add(const Utf8Text& text) {
    int32_t i = appendSlot();
    items_[static_cast<size_t>(i)] = text;
    return i;
}

void Utf8TextList::addName(const String& name, int32_t id) {
    ZT_ASSERT(count_ == 0 || id > idAt(count_ - 1), "name ids must ascend");
    int32_t i = add(toUtf8Text(name));
    // The first id that differs from its position creates the id list, with the earlier positions
    // filled in: positions 0 and 1 followed by id 5 give 0, 1, 5. Later names only overwrite the
    // provisional id from appendSlot.
    if (ids_.empty() && id != i) {
        ids_.reserve(items_.capacity());
        for (int32_t k = 0; k < i; ++k) ids_.push_back(k);
        ids_.push_back(id);
    } else if (!ids_.empty()) {
        ids_[static_cast<size_t>(i)] = id;
    }
}

void Utf8TextList::clear() {
    items_.clear();
    ids_.clear();
    count_ = 0;
}

// Earlier texts and ids are dropped, so each slot starts empty and is addressed by its position.
void Utf8TextList::resize(int32_t count) {
    clear();
    for (int32_t i = 0; i < count; ++i) appendSlot();
}

int32_t parseNamedValues(const Utf8TextList& names, Utf8TextList& values, const Utf8Text& text, uint8_t nameSeparator,
                         uint8_t pairSeparator) {
    int32_t slots = names.count();
    // Ids ascend, so the last one is the largest and sets the number of slots needed.
    if (names.hasIds() && names.count() > 0) slots = names.idAt(names.count() - 1) + 1;
    values.resize(slots);
    const uint8_t* p = text.data();
    int32_t n = text.length();
    int32_t cursor = 0;
    int32_t pairs = 0;
    int32_t i = 0;
    while (i < n) {
        while (i < n && p[i] <= 32) ++i;
        if (i >= n) break;
        int32_t nameStart = i;
        while (i < n && p[i] != nameSeparator) ++i;
        // The complement is negative even for offset 0, where it is -1, so it cannot be mistaken
        // for a number of pairs.
        if (i >= n) return ~nameStart;
        int32_t nameEnd = i;
        while (nameEnd > nameStart && p[nameEnd - 1] <= 32) --nameEnd;
        Utf8Text name = text.subText(nameStart, nameEnd - nameStart);
        int32_t found = -1;
        // The search starts at the last match, not at the first name, so names must come in list
        // order. The same name may repeat, and a later non-empty value then replaces the earlier
        // one.
        for (int32_t k = cursor; k < names.count(); ++k)
            if (names.at(k).compareIgnoringCase(name) == 0) {
                found = k;
                break;
            }
        // Values stored before the failing name stay in the list.
        if (found < 0) return ~nameStart;
        cursor = found;
        // Blanks before the value are skipped next, but a pair separator that is itself a blank,
        // such as a line feed, must still end the value.
        ++i;
        while (i < n && p[i] <= 32 && p[i] != pairSeparator) ++i;
        int32_t valueStart = i;
        while (i < n && p[i] != pairSeparator) ++i;
        int32_t valueEnd = i;
        while (valueEnd > valueStart && p[valueEnd - 1] < 33) --valueEnd;
        // An empty value leaves its slot untouched but still counts as a pair.
        if (valueEnd > valueStart)
            values.setAt(names.idAt(found), text.subText(valueStart, valueEnd - valueStart, true));
        ++pairs;
        if (i < n) ++i;
    }
    return pairs;
}

} // namespace zt
