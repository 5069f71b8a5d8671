#pragma once
// The settings text format: reading a text into a settings tree line by line, and the helpers
// of the escaped one-line form.
#include <cstdint>

#include "foundation/containers/byte_set.h"
#include "foundation/text/utf8_text.h"

namespace zt {

class Stream;

enum class SettingsLineKind { text = 0, key = 1, sectionHeader = 2, blockBegin = 3, blockEnd = 4 };

class SettingsLineReader {
public:
    explicit SettingsLineReader(const Utf8Text& text)
        : text_(text)
        , end_(text.length()) {}

    bool atEnd() const { return pos_ >= end_; }
    SettingsLineKind nextLine();
    // The current line's name and value (sharing the text's bytes when a range is all of it).
    Utf8Text name() const { return text_.subText(nameStart_, nameLength_, true); }
    Utf8Text value() const { return text_.subText(valueStart_, valueLength_, true); }
    // The same copied into the arena's blocks.
    Utf8Text name(BlockArena& arena) const {
        return Utf8Text::fromBytes(text_.data() + nameStart_, nameLength_, arena);
    }
    Utf8Text value(BlockArena& arena) const {
        return Utf8Text::fromBytes(text_.data() + valueStart_, valueLength_, arena);
    }
    String nameString() const { return text_.toString(nameStart_, nameLength_); }
    int32_t indent() const { return indent_; }
    int32_t lineStart() const { return lineStart_; }
    // 0 none (end of text), 1 CR LF, 2 LF CR, 3 CR, 4 LF.
    int32_t lineEnding() const { return lineEnding_; }
    // Rewinds to the start of the current line, so that it is read again.
    void rereadLine() { pos_ = lineStart_; }

private:
    void setName(int32_t start, int32_t end) {
        nameStart_ = start;
        nameLength_ = end - start;
    }
    void setValue(int32_t start, int32_t end) {
        valueStart_ = start;
        valueLength_ = end - start;
    }
    void passLineEnding(int32_t lineEnd);

    int32_t nameStart_ = 0, nameLength_ = 0, valueStart_ = 0, valueLength_ = 0;
    Utf8Text text_;
    int32_t pos_ = 0;
    int32_t end_;
    int32_t lineStart_ = 0;
    int32_t indent_ = 0;
    int32_t lineEnding_ = 0;
};

// Kinds of text file: 0 failure, 1 code-page text, 2 UTF-16 little-endian, 3 UTF-8 with mark.
struct TextFileBytes {
    int kind = 0;
    Utf8Text bytes;
};

TextFileBytes readTextFileAsUtf8(Stream* stream, uint32_t codePage);
// Reads a settings text (code page 0 without a mark); frees the stream when asked, in every case.
bool readSettingsText(Stream* stream, bool freeStream, Utf8Text& text);

bool matchKeyword(const Utf8Text& text, int32_t& pos, int32_t end, std::string_view keyword);
int32_t trimEndInSet(const Utf8Text& text, int32_t pos, const ByteSet& set);
int32_t bytesStartWith(const uint8_t* bytes, int32_t high, const uint8_t* prefix, int32_t prefixHigh);

Utf8Text encodeSettingsText(const String& text);
// Decoded length, or -1 for a bad escape; bytes that do not fit in the buffer are not written.
int32_t unescapeBytes(const Utf8Text& text, uint8_t* buffer, int32_t high, int32_t start, int32_t count);
Utf8Text unescapeText(const Utf8Text& text, int32_t start = 0, int32_t count = Utf8Text::wholeText);
String unescapeToString(const Utf8Text& text, int32_t start = 0, int32_t count = Utf8Text::wholeText);

} // namespace zt
