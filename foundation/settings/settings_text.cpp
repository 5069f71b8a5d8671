/*
 * Turns settings text into a tree of nodes and back. The reader classifies one line at a time and
 * records where its name and value lie; parse makes nodes of these, keeping the open blocks on its
 * own list. The writeTo overrides walk the tree the other way into a Utf8Writer, whose class
 * decides between plain and escaped output. Files and streams are first brought to UTF-8 by their
 * byte-order mark, and escaped text is decoded before the reader sees it. The load functions clear
 * the container before reading, so a failed load leaves it empty.
 */
#include "foundation/settings/settings_text.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/core/block_arena.h"
#include "foundation/core/ref.h"
#include "foundation/files/file_system.h"
#include "foundation/fixed_texts.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/settings/utf8_writer.h"
#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace fmt = texts::settings;

namespace {

// Evaluated at compile time over last + 1 to 255. If blankBytes gained a byte above the space,
// isBlank would reject it by its first comparison, so the build stops instead.
constexpr bool noBlankAbove(uint8_t last) {
    for (int b = last + 1; b < 256; ++b)
        if (fmt::blankBytes.contains(static_cast<uint8_t>(b))) return false;
    return true;
}
static_assert(noBlankAbove(' '), "blanks are tested for with a quick rejection of higher bytes");

// Most bytes a line holds are above the blanks, which one comparison rules out.
bool isBlank(uint8_t b) {
    return b <= ' ' && fmt::blankBytes.contains(b);
}

int32_t skipBlanks(const uint8_t* p, int32_t i, int32_t end) {
    while (i < end && isBlank(p[i])) ++i;
    return i;
}

// Stops at start, so an all-blank range comes back empty, with end equal to start, and lengths
// computed from it cannot go negative.
int32_t trimBlanksBack(const uint8_t* p, int32_t start, int32_t end) {
    while (end > start && isBlank(p[end - 1])) --end;
    return end;
}

} // namespace

// The keyword must be given in lower case, since only the text's bytes are folded. A following
// identifier byte or '=' refuses the match: with the keyword abc, "abc=1" is left to be read as a
// key. On success pos moves behind the keyword and the blanks after it; on failure it keeps its
// value, so a caller can go on to another test.
bool matchKeyword(const Utf8Text& text, int32_t& pos, int32_t end, std::string_view keyword) {
    const uint8_t* p = text.data();
    int32_t n = static_cast<int32_t>(keyword.size());
    if (pos < 0 || pos + n > end) return false;
    for (int32_t k = 0; k < n; ++k) {
        uint8_t b = p[pos + k];
        if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
        if (b != static_cast<uint8_t>(keyword[static_cast<size_t>(k)])) return false;
    }
    int32_t i = pos + n;
    if (i < end && fmt::identifierBytes.contains(p[i])) return false;
    i = skipBlanks(p, i, end);
    if (i < end && p[i] == '=') return false;
    pos = i;
    return true;
}

// Returns the position behind the last byte that is not in the set, or 0 when every byte before
// pos is in it.
int32_t trimEndInSet(const Utf8Text& text, int32_t pos, const ByteSet& set) {
    const uint8_t* p = text.data();
    while (pos > 0 && set.contains(p[pos - 1])) --pos;
    return pos;
}

// Both highs are last indices, not counts. The result is the number of bytes matched: a three-byte
// mark with prefixHigh 2 gives 3. A prefix longer than the bytes, or an empty one (prefixHigh -1),
// gives 0.
int32_t bytesStartWith(const uint8_t* bytes, int32_t high, const uint8_t* prefix, int32_t prefixHigh) {
    if (prefixHigh < 0 || prefixHigh > high) return 0;
    for (int32_t i = 0; i <= prefixHigh; ++i)
        if (bytes[i] != prefix[i]) return 0;
    return prefixHigh + 1;
}

// Moves pos_ behind the line ending, taking CR LF or LF CR as one. CR CR LF is thus two endings: a
// lone CR, then a CR LF closing an empty line. Any byte other than CR is taken for LF, so lineEnd
// must be the end of the text or the place of one of the two.
void SettingsLineReader::passLineEnding(int32_t lineEnd) {
    const uint8_t* p = text_.data();
    int32_t i = lineEnd;
    if (i >= end_) {
        lineEnding_ = 0;
    } else if (p[i] == 13) {
        lineEnding_ = i + 1 < end_ && p[i + 1] == 10 ? 1 : 3;
        i += lineEnding_ == 1 ? 2 : 1;
    } else {
        lineEnding_ = i + 1 < end_ && p[i + 1] == 13 ? 2 : 4;
        i += lineEnding_ == 2 ? 2 : 1;
    }
    pos_ = i;
}

// The order of the tests decides what a line is: the first byte settles ';', '=' and '[', then the
// keywords are tried, and what remains is a key if it holds '='. Name and value are kept as ranges
// into the text, so no bytes are copied until a caller asks for them.
SettingsLineKind SettingsLineReader::nextLine() {
    const uint8_t* p = text_.data();
    lineStart_ = pos_;
    int32_t i = skipBlanks(p, pos_, end_);
    indent_ = i - pos_;
    const int32_t lineEnd = lineEndAt(p, i, end_);
    // Both ranges start out empty, so that a line which sets neither, such as an empty line or a
    // block end, does not report those of the line before.
    setName(i, i);
    setValue(i, i);
    SettingsLineKind kind = SettingsLineKind::text;
    if (i >= lineEnd) {
        // An empty line.
    } else if (p[i] == ';' || p[i] == '=') {
        // Kept whole as text: "; a=b" does not become a key despite its '=', and a line starting
        // with '=' does not become a key with an empty name.
        setValue(i, trimBlanksBack(p, i, lineEnd));
    } else if (p[i] == '[') {
        // The name runs to the first ']' and anything behind that is ignored: "[Main] x" is the
        // section Main. Without a ']' the line is plain text.
        int32_t nameStart = skipBlanks(p, i + 1, lineEnd);
        int32_t close = nameStart;
        while (close < lineEnd && p[close] != ']') ++close;
        if (close < lineEnd) {
            kind = SettingsLineKind::sectionHeader;
            setName(nameStart, trimBlanksBack(p, nameStart, close));
        } else {
            setValue(i, trimBlanksBack(p, i, lineEnd));
        }
    } else if (int32_t k = i; matchKeyword(text_, k, lineEnd, fmt::beginKeyword)) {
        kind = SettingsLineKind::blockBegin;
        // Searches backwards, so the last ':' separates name and value; colon ends up one past it.
        // After the keyword, "a:b:c" gives the name "a:b" and the value "c". If colon falls back
        // to k there is no ':' and the rest is all name.
        int32_t colon = lineEnd;
        while (colon > k && p[colon - 1] != ':') --colon;
        if (colon > k) {
            setName(k, trimBlanksBack(p, k, colon - 1));
            int32_t valueStart = skipBlanks(p, colon, lineEnd);
            setValue(valueStart, trimBlanksBack(p, valueStart, lineEnd));
        } else {
            setName(k, trimBlanksBack(p, k, lineEnd));
        }
    } else if (int32_t k2 = i; matchKeyword(text_, k2, lineEnd, fmt::endKeyword)) {
        // Whatever follows the end keyword on its line is ignored.
        kind = SettingsLineKind::blockEnd;
    } else {
        // The search can start one byte on, because a leading '=' was handled above. The first '='
        // splits the line, so "a=b=c" is the key a with the value "b=c".
        const void* found = std::memchr(p + i + 1, '=', static_cast<size_t>(lineEnd - i - 1));
        int32_t equals = found ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - p) : lineEnd;
        if (equals < lineEnd) {
            kind = SettingsLineKind::key;
            setName(i, trimBlanksBack(p, i, equals));
            int32_t valueStart = skipBlanks(p, equals + 1, lineEnd);
            setValue(valueStart, trimBlanksBack(p, valueStart, lineEnd));
        } else {
            setValue(i, trimBlanksBack(p, i, lineEnd));
        }
    }
    passLineEnding(lineEnd);
    return kind;
}

// With a document, a header at the outer level finds or adds a section there and the lines that
// follow go into it. With null, a header or block end at that level ends the call, that line
// already consumed. Blocks still open when the text runs out are kept with the lines they have.
void SettingsContainer::parse(SettingsLineReader& reader, SettingsContainer* document) {
    // Blocks nest without recursion, so a hostile text cannot exhaust the stack: open[0] is the
    // container at the level of this call, every further entry an open block.
    std::vector<SettingsContainer*> open{this};
    // The nodes and texts of the lines come from shared blocks, each freed with the last of them.
    BlockArena arena;
    // While the scope lives, new on a node takes its memory from the arena on this thread. It is
    // declared after the arena so that it is destroyed first and the thread's pointer does not
    // outlast the arena.
    SettingsArenaScope scope(arena);
    while (!reader.atEnd()) {
        SettingsContainer* current = open.back();
        SettingsLineKind kind = reader.nextLine();
        switch (kind) {
        case SettingsLineKind::text:
            // An empty line becomes a node with neither name nor value, which writeTo turns back
            // into an empty line.
            current->appendChild(new SettingsNode({}, reader.value(arena)));
            break;
        case SettingsLineKind::key:
            current->appendChild(new SettingsNode(reader.name(arena), reader.value(arena)));
            break;
        case SettingsLineKind::blockBegin: {
            auto* block = new SettingsBlock(reader.name(arena), reader.value(arena));
            current->appendChild(block);
            open.push_back(block);
            break;
        }
        case SettingsLineKind::sectionHeader:
        case SettingsLineKind::blockEnd:
            // Inside a block both end it (a header is dropped); at the level of a block's own
            // parse they end that parse.
            if (open.size() > 1) {
                // One line closes one level.
                open.pop_back();
            } else if (!document) {
                return;
            } else if (kind == SettingsLineKind::blockEnd) {
                // A block end with no open block does not fail the parse: a text node with a fixed
                // text takes its place.
                current->appendChild(new SettingsNode({}, Utf8Text::fromBytes(fmt::strayEndText)));
            } else {
                Utf8Text name = reader.name(arena);
                // A header whose section already exists continues that section, so repeated
                // headers merge their lines into one.
                auto* section = document->findChildOfClass<SettingsSection>(name, 0, name.length());
                if (!section) {
                    section = new SettingsSection(name);
                    if (!document->insertChild(document->childCount(), section)) section->free();
                }
                // The section replaces the entry instead of being pushed, so the list keeps its
                // size of one and the next header is again seen at the outer level.
                open.front() = section;
            }
            break;
        }
    }
}

// Escapes

Utf8Text encodeSettingsText(const String& text) {
    Utf8Builder b;
    // Control characters below 32 other than CR and LF, tabs included, match no branch and are
    // dropped.
    for (size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        if (c == 13 || c == 10) {
            // A CR LF or LF CR pair becomes a single escape, while two equal characters, such as
            // LF LF, are two line breaks and become two.
            if (i + 1 < text.size() && (text[i + 1] == 13 || text[i + 1] == 10) && text[i + 1] != c) ++i;
            b.append("\\n");
        } else if (c == '\\') {
            b.append("\\\\");
        } else if (c >= 32) {
            b.insertString(-1, text, static_cast<int32_t>(i) + 1, 1);
        }
    }
    return b.finish();
}

// With a null buffer this only measures and checks, so callers run it once for the size and once
// to fill. The decoded text is at most as long as the range, since the two-byte escape for a line
// break becomes CR LF and the one for a backslash becomes one byte. After -1 the buffer may hold
// the bytes decoded before the bad escape.
int32_t unescapeBytes(const Utf8Text& text, uint8_t* buffer, int32_t high, int32_t start, int32_t count) {
    count = text.clampCount(start, count);
    if (start < 0) start = 0;
    const uint8_t* p = text.data();
    int32_t out = 0;
    auto put = [&](uint8_t b) {
        if (buffer && out <= high) buffer[out] = b;
        ++out;
    };
    for (int32_t i = start; i < start + count; ++i) {
        if (p[i] != '\\') {
            put(p[i]);
            continue;
        }
        // A backslash as the last byte of the range is a bad escape even when the text goes on
        // behind the range.
        if (i + 1 >= start + count) return -1;
        uint8_t next = p[++i];
        if (next == '\\') {
            put('\\');
        } else if (next == 'n') {
            put(13);
            put(10);
        } else {
            return -1;
        }
    }
    return out;
}

// A bad escape and an empty range both give the empty text. A caller that must tell them apart has
// to ask unescapeBytes, as loadFromEscapedText does.
Utf8Text unescapeText(const Utf8Text& text, int32_t start, int32_t count) {
    int32_t n = unescapeBytes(text, nullptr, -1, start, count);
    if (n <= 0) return emptyUtf8Text;
    Bytes bytes(static_cast<size_t>(n));
    unescapeBytes(text, bytes.data(), n - 1, start, count);
    return assignUtf8Bytes(std::move(bytes));
}

String unescapeToString(const Utf8Text& text, int32_t start, int32_t count) {
    return unescapeText(text, start, count).toString();
}

} // namespace zt

namespace zt {

// Writing a tree

void SettingsNode::writeTo(Utf8Writer& writer, int32_t indent) const {
    // An empty line gets no indentation, so it stays free of trailing blanks.
    if (name_.isEmpty() && value_.isEmpty()) {
        writer.newLine();
        return;
    }
    writer.writeIndent(indent);
    if (!name_.isEmpty()) {
        writer.writeText(name_);
        writer.writeBytes("=");
    }
    writer.writeText(value_);
    writer.newLine();
}

void SettingsContainer::writeTo(Utf8Writer& writer, int32_t indent) const {
    for (const SettingsNode* c : children_) c->writeTo(writer, indent);
}

void SettingsBlock::writeTo(Utf8Writer& writer, int32_t indent) const {
    writer.writeIndent(indent);
    writer.writeBytes(fmt::beginKeyword);
    const Utf8Text& value = SettingsNode::valueText(this);
    // A block with a value but no name is written with a bare ':' before the value, which the
    // reader takes as an empty name followed by that value.
    if (!nameText().isEmpty() || !value.isEmpty()) {
        writer.writeBytes(std::string_view(&fmt::separatorByte, 1));
        const Utf8Text& name = nameText();
        writer.writeText(name);
        // The reader takes the value after the last ':', so a name holding one needs the
        // separator even before an empty value.
        const bool colonInName = std::memchr(name.data(), ':', static_cast<std::size_t>(name.length())) != nullptr;
        if (!value.isEmpty() || colonInName) {
            writer.writeBytes(":");
            writer.writeText(value);
        }
    }
    writer.newLine();
    SettingsContainer::writeTo(writer, indent + fmt::indentPerLevel);
    writer.writeIndent(indent);
    writer.writeBytes(fmt::endKeyword);
    writer.newLine();
}

void SettingsSection::writeTo(Utf8Writer& writer, int32_t indent) const {
    writer.writeBytes("[");
    writer.writeText(nameText());
    writer.writeBytes("]");
    writer.newLine();
    // Unlike a block, a section adds no indentation, so its lines stand at the level of its
    // header.
    SettingsContainer::writeTo(writer, indent);
}

void SettingsDocument::writeTo(Utf8Writer& writer, int32_t indent) const {
    SettingsContainer::writeTo(writer, indent);
}

} // namespace zt

namespace zt {

// Copying and the escaped form

namespace {

template <typename Writer> Utf8Text writtenText(const SettingsNode* node) {
    auto writer = makeRef<Writer>();
    node->writeTo(*writer, 0);
    writer->finish();
    return writer->result();
}

} // namespace

// The clear comes before other is read, so other must not be this container or lie inside it. A
// container has its children cloned; a plain node is written out and read back as a line of text.
void SettingsContainer::assignFrom(const SettingsNode* other) {
    clear();
    if (!other) return;
    if (other->isContainer()) {
        copyChildrenFrom(*static_cast<const SettingsContainer*>(other));
        return;
    }
    SettingsLineReader reader(writtenText<MemoryUtf8Writer>(other));
    parseCopiedText(reader);
}

// Text lines before the content are skipped, and one section header or block begin is dropped. A
// key is already content, so the reader goes back for parse to see it: "[S]" followed by "a=1"
// yields just the key a. A block end here means there is nothing to copy.
void SettingsContainer::parseCopiedText(SettingsLineReader& reader) {
    // A section's or block's content is copied without its header line.
    while (!reader.atEnd()) {
        SettingsLineKind kind = reader.nextLine();
        if (kind == SettingsLineKind::text) continue;
        if (kind == SettingsLineKind::blockEnd) return;
        if (kind == SettingsLineKind::key) reader.rereadLine();
        break;
    }
    parse(reader, nullptr);
}

// A document takes the headers too, turning them into its sections.
void SettingsDocument::parseCopiedText(SettingsLineReader& reader) {
    parse(reader, this);
}

Utf8Text SettingsContainer::saveToText(const SettingsNode* node) {
    return node ? writtenText<EscapedUtf8Writer>(node) : emptyUtf8Text;
}

bool SettingsContainer::loadFromEscapedText(const Utf8Text& text) {
    clear();
    // The escapes are checked separately because unescapeText answers a bad escape with an empty
    // text, which would pass for a successful load.
    int32_t n = unescapeBytes(text, nullptr, -1, 0, text.length());
    if (n < 0) return false;
    SettingsLineReader reader(unescapeText(text));
    parse(reader, this);
    return true;
}

} // namespace zt

namespace zt {

// Reading and writing files

namespace {

// Texts of this size or more are refused.
constexpr int64_t largestSettingsText = 0x8000000;

} // namespace

// Reads from the stream's current position, where the mark is expected too. The kind is set last
// in each branch, so every early return reports 0. The size limit keeps the later casts to int32_t
// in range.
TextFileBytes readTextFileAsUtf8(Stream* stream, uint32_t codePage) {
    TextFileBytes result;
    if (!stream) return result;
    int64_t size = stream->size();
    if (size < 0 || size >= largestSettingsText) return result;
    int64_t start = stream->position();
    int64_t available = size - start;
    if (available < 0) return result;
    uint8_t mark[3] = {};
    int32_t got = stream->read(mark, 2, 0, available < 3 ? static_cast<int32_t>(available) : 3);
    if (got == 3 && bytesStartWith(mark, 2, reinterpret_cast<const uint8_t*>(fmt::utf8Mark.data()), 2)) {
        Bytes bytes(static_cast<size_t>(available - 3));
        if (stream->readFully(bytes.data(), static_cast<int32_t>(bytes.size())) != available - 3) return result;
        result.bytes = assignUtf8Bytes(std::move(bytes));
        result.kind = 3;
    } else if (got >= 2 &&
               bytesStartWith(mark, got - 1, reinterpret_cast<const uint8_t*>(fmt::utf16LittleEndianMark.data()), 1)) {
        // Up to three bytes were read to look for a mark, so the third, already part of the text,
        // has to be read again.
        stream->seek(start + 2);
        // Whole pairs are read and an odd last byte is left out: with 7 bytes available, (7 - 2) /
        // 2 gives 2 characters from 4 bytes.
        String text(static_cast<size_t>((available - 2) / 2), u'\0');
        Bytes pairs(text.size() * 2);
        const int32_t pairBytes = static_cast<int32_t>(pairs.size());
        if (stream->readFully(pairs.data(), pairBytes) != pairBytes) return result;
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<Char>(pairs[2 * i] | (pairs[2 * i + 1] << 8));
        result.bytes = toUtf8Text(text);
        result.kind = 2;
    } else {
        // Without a mark the bytes read so far are text, so reading starts over. An empty stream
        // comes this way too.
        stream->seek(start);
        AnsiString bytes(static_cast<size_t>(available), '\0');
        if (stream->readFully(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(available)) != available)
            return result;
        result.bytes = toUtf8Text(multiByteToUtf16(bytes, 1, static_cast<int32_t>(bytes.size()), codePage));
        result.kind = 1;
    }
    return result;
}

bool readSettingsText(Stream* stream, bool freeStream, Utf8Text& text) {
    TextFileBytes read;
    try {
        read = readTextFileAsUtf8(stream, 0);
    } catch (const Exception&) {
        // A stream error counts as a failed read, so the stream is still freed below when asked
        // and the caller gets an empty text.
        read.kind = 0;
    }
    if (freeStream) RefCountedObject::free(stream);
    text = read.kind == 0 ? emptyUtf8Text : read.bytes;
    return read.kind != 0;
}

bool SettingsContainer::loadFromStream(Stream* stream) {
    clear();
    Utf8Text text;
    if (!readSettingsText(stream, false, text)) return false;
    SettingsLineReader reader(text);
    parse(reader, this);
    return true;
}

bool SettingsContainer::loadFromFile(const String& name) {
    Ref<Stream> stream = openReadStreamHook(name);
    if (!stream) {
        clear();
        return false;
    }
    return loadFromStream(stream.get());
}

// False means a null stream; what the stream throws while writing passes on to the caller.
bool SettingsContainer::saveToStream(Stream* stream, bool withByteOrderMark) const {
    if (!stream) return false;
    auto writer = makeRef<StreamUtf8Writer>(stream, false);
    if (withByteOrderMark) writer->writeByteOrderMark();
    writeTo(*writer, 0);
    writer->finish();
    return true;
}

bool SettingsContainer::saveToFile(const String& name) const {
    // The text goes to a new file beside the old one, which is replaced only once the new one is
    // complete: a failure half-way leaves the old file as it was.
    String temporary = name + texts::settingsSaveSuffix;
    bool saved = false;
    {
        // The inner scope drops this reference to the stream before the file is renamed over the
        // old one.
        Ref<Stream> stream = openWriteStreamHook(temporary, true);
        if (!stream) return false;
        try {
            saved = saveToStream(stream.get(), true);
            // Cuts the file behind the last byte written, so nothing from a longer file of that
            // name can remain.
            if (saved) stream->setSize(stream->position());
        } catch (const Exception&) {
            saved = false;
        }
    }
    if (saved && fileSystemClass->replaceFile(name, temporary)) return true;
    // Reached when writing or replacing failed, so that no temporary file stays behind.
    fileSystemClass->deleteFile(temporary);
    return false;
}

} // namespace zt
