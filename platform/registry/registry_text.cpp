/*
 * Turns a tree of registry keys into a flat settings document and back. Writing walks down from
 * the top key: encodeValue chooses a tag and a text for each value, and escapeText protects
 * whatever the format would misread. Reading reverses this through decodeData and unescapeText and
 * stops at the first line or section it cannot take, leaving the key partly filled, so a caller
 * has to discard it after a failure. The two directions depend on each other: a tag or escape
 * changed on one side alone makes saved files unreadable.
 */
#include "platform/registry/registry_text.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/text/numbers.h"
#include "host/kernel/errors.h"
#include "platform/platform_texts.h"

namespace zt {

using host::RegistryKeyNode;
using host::RegistryValue;

namespace {

constexpr Char escapeMark = u'%';
constexpr Char wideEscapeMark = u'u';
constexpr Char keyPathSeparator = u'\\';
constexpr Char tagSeparator = u':';
constexpr Char listSeparator = u',';
// What a key's name in a section header, a value name and an item of a string list must not
// hold as they are.
constexpr std::u16string_view sectionSpecials = u"]\\";
// A colon needs no escape here: the tag leads the line and the reader splits at the first colon,
// so sz:a:b is the value named a:b.
constexpr std::u16string_view nameSpecials = u"=";
constexpr std::u16string_view itemSpecials = u",";

bool isSurrogate(Char c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// A text of 50% followed by one blank becomes 50%25%20. The specials passed in this code all lie
// below 0x100, so the four-digit form is reached by surrogates alone, which spares an unpaired one
// the conversion to UTF-8.
String escapeText(const String& text, std::u16string_view specials) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        // The format trims blanks at both ends of names and values.
        const bool edgeBlank = c == u' ' && (i == 0 || i + 1 == text.size());
        if (c != escapeMark && c >= 0x20 && c != 0x7F && !isSurrogate(c) && !edgeBlank &&
            specials.find(c) == std::u16string_view::npos) {
            out += c;
        } else if (c < 0x100) {
            out += escapeMark + intToHex(c, 2);
        } else {
            out += String{escapeMark, wideEscapeMark} + intToHex(c, 4);
        }
    }
    return out;
}

// Undoes escapeText. One escape mark without proper hex digits fails the whole text rather than
// being taken literally. The two forms cannot be confused, because u is not a hex digit.
std::optional<String> unescapeText(const String& text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != escapeMark) {
            out += text[i];
            continue;
        }
        const bool wide = i + 1 < text.size() && text[i + 1] == wideEscapeMark;
        const int32_t digits = wide ? 4 : 2;
        // Positions given to parseHexDigits count from 1, hence the last + 1: for %20 at i = 0 the
        // digits begin at position 2.
        const auto first = static_cast<int32_t>(i + (wide ? 2 : 1)) + 1;
        uint16_t unit = 0;
        if (!parseHexDigits(text, first, digits, unit)) return std::nullopt;
        out += static_cast<Char>(unit);
        // Moves to the last character of the escape, since the loop adds one more: 2 for %XX, 5
        // for %uXXXX.
        i += static_cast<std::size_t>(digits + (wide ? 1 : 0));
    }
    return out;
}

String decimal(uint64_t value) {
    const std::string digits = std::to_string(value);
    return String(digits.begin(), digits.end());
}

// Takes digits alone, with no sign or blanks, and fails on an empty text. highest must be at least
// 9, or the subtraction below would wrap around.
std::optional<uint64_t> parseDecimal(const String& text, uint64_t highest) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const Char c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const uint64_t digit = c - u'0';
        // Tests before multiplying, so that value cannot overflow. With highest 4294967295 and
        // value 429496729, a next digit 5 gives the limit 429496729 and passes; 6 gives 429496728
        // and fails.
        if (value > (highest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

String hexBytes(const Bytes& data) {
    String out;
    for (const uint8_t b : data) out += intToHex(b, 2);
    return out;
}

// An odd number of digits fails, while an empty text gives empty data, so a value without data
// reads back. The position is 2 * i + 1 because parseHexDigits counts from 1.
std::optional<Bytes> parseHexBytes(const String& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes data(text.size() / 2);
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!parseHexDigits(text, static_cast<int32_t>(2 * i + 1), 2, data[i])) return std::nullopt;
    return data;
}

// Copies rather than casts, as the bytes need not be aligned for Char. An odd last byte would be
// dropped, so callers check for an even size first.
std::vector<Char> unitsOf(const Bytes& data) {
    std::vector<Char> units(data.size() / 2);
    std::memcpy(units.data(), data.data(), units.size() * sizeof(Char));
    return units;
}

// Appends the text and its terminating zero: the resize fills with zeros and the copy leaves the
// last unit alone. For ab the data grows by 6 bytes.
void appendUnits(Bytes& data, const String& text) {
    const std::size_t at = data.size();
    data.resize(at + (text.size() + 1) * sizeof(Char), 0);
    std::memcpy(data.data() + at, text.data(), text.size() * sizeof(Char));
}

// A string value in its usual form: one text and its terminating zero, nothing more.
std::optional<String> plainString(const Bytes& data) {
    // Data refused here, such as an odd size, a missing terminator or a zero inside the text, is
    // written as hex instead, because decodeData would rebuild different bytes from a plain text.
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    const std::vector<Char> units = unitsOf(data);
    if (units.back() != 0) return std::nullopt;
    for (std::size_t i = 0; i + 1 < units.size(); ++i)
        if (units[i] == 0) return std::nullopt;
    return String(units.begin(), units.end() - 1);
}

// A string list in its usual form: non-empty texts, each with its zero, then one more zero.
std::optional<std::vector<String>> plainStringList(const Bytes& data) {
    // A lone zero unit is the empty list and passes. Two zero units would be an empty item, which
    // the text form cannot express, so they fail and go to hex.
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    const std::vector<Char> units = unitsOf(data);
    if (units.back() != 0) return std::nullopt;
    std::vector<String> items;
    String item;
    // The last unit is left out, being the list's own closing zero. For the units a 0 b 0 0 the
    // loop sees a 0 b 0 and collects a and b.
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        if (units[i] != 0) {
            item += units[i];
        } else if (item.empty()) {
            return std::nullopt;
        } else {
            items.push_back(std::move(item));
            // A moved-from string has an unspecified value, so it is emptied before the next item
            // is gathered.
            item.clear();
        }
    }
    // Text left over here means that the last zero ended an item and the list's closing zero is
    // absent.
    if (!item.empty()) return std::nullopt;
    return items;
}

// The halves of one line: tag stands before the colon, data after the equals sign.
struct EncodedValue {
    String tag;
    String data;
};

// Each break leads to the hex form at the end, which keeps the type number and the exact bytes. A
// REG_DWORD of three bytes, for instance, is written as hex(4) with six digits.
EncodedValue encodeValue(const RegistryValue& value) {
    switch (value.type) {
    case host::REG_SZ:
    case host::REG_EXPAND_SZ:
        if (const auto text = plainString(value.data))
            return {value.type == host::REG_SZ ? registryTexts.stringTag : registryTexts.expandStringTag,
                    escapeText(*text, {})};
        break;
    case host::REG_MULTI_SZ:
        if (const auto items = plainStringList(value.data)) {
            // Items have their own commas escaped before joining, so every bare comma in the
            // result separates two items.
            String joined;
            for (std::size_t i = 0; i < items->size(); ++i)
                joined += (i ? String(1, listSeparator) : String()) + escapeText((*items)[i], itemSpecials);
            return {registryTexts.multiStringTag, joined};
        }
        break;
    case host::REG_DWORD:
        if (value.data.size() == sizeof(uint32_t)) {
            uint32_t number;
            std::memcpy(&number, value.data.data(), sizeof number);
            return {registryTexts.dwordTag, decimal(number)};
        }
        break;
    case host::REG_QWORD:
        if (value.data.size() == sizeof(uint64_t)) {
            uint64_t number;
            std::memcpy(&number, value.data.data(), sizeof number);
            return {registryTexts.qwordTag, decimal(number)};
        }
        break;
    case host::REG_BINARY:
        return {registryTexts.binaryTag, hexBytes(value.data)};
    default:
        break;
    }
    return {registryTexts.hexTagOpen + decimal(value.type) + registryTexts.hexTagClose, hexBytes(value.data)};
}

// Rebuilds the bytes encodeValue started from. type is set before the data is checked, so it means
// something only when a result is returned.
std::optional<Bytes> decodeData(const String& tag, const String& text, uint32_t& type) {
    if (tag == registryTexts.stringTag || tag == registryTexts.expandStringTag) {
        type = tag == registryTexts.stringTag ? host::REG_SZ : host::REG_EXPAND_SZ;
        const auto plain = unescapeText(text);
        if (!plain) return std::nullopt;
        Bytes data;
        appendUnits(data, *plain);
        return data;
    }
    if (tag == registryTexts.multiStringTag) {
        type = host::REG_MULTI_SZ;
        Bytes data;
        // For a,b the items are cut at 0 to 1 and 2 to 3, and start then becomes 4 and ends the
        // loop. An empty text skips the loop and yields just the closing zero, the empty list.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(listSeparator, start), text.size());
            const auto item = unescapeText(text.substr(start, end - start));
            if (!item || item->empty()) return std::nullopt;
            appendUnits(data, *item);
            // A separator at the very end would stand for an empty item.
            if (end + 1 == text.size()) return std::nullopt;
            start = end + 1;
        }
        data.resize(data.size() + sizeof(Char), 0);
        return data;
    }
    if (tag == registryTexts.dwordTag || tag == registryTexts.qwordTag) {
        const bool dword = tag == registryTexts.dwordTag;
        type = dword ? host::REG_DWORD : host::REG_QWORD;
        const auto number = parseDecimal(text, dword ? UINT32_MAX : UINT64_MAX);
        if (!number) return std::nullopt;
        Bytes data(dword ? sizeof(uint32_t) : sizeof(uint64_t));
        if (dword) {
            const auto narrow = static_cast<uint32_t>(*number);
            std::memcpy(data.data(), &narrow, sizeof narrow);
        } else {
            std::memcpy(data.data(), &*number, sizeof(uint64_t));
        }
        return data;
    }
    if (tag == registryTexts.binaryTag) {
        type = host::REG_BINARY;
        return parseHexBytes(text);
    }
    const String open = registryTexts.hexTagOpen;
    const String close = registryTexts.hexTagClose;
    // The tag must be longer than both ends together, so that they cannot overlap and at least one
    // character is left for the number.
    if (tag.size() <= open.size() + close.size() || !tag.starts_with(open) || !tag.ends_with(close))
        return std::nullopt;
    const auto number = parseDecimal(tag.substr(open.size(), tag.size() - open.size() - close.size()), UINT32_MAX);
    if (!number) return std::nullopt;
    type = static_cast<uint32_t>(*number);
    return parseHexBytes(text);
}

// The tag in front also gives the default value, whose name is empty, a named line; readValues
// would pass over a line without a name.
void writeValues(const RegistryKeyNode& key, SettingsContainer& container) {
    for (const RegistryValue& value : key.values) {
        const EncodedValue encoded = encodeValue(value);
        const String name = encoded.tag + tagSeparator + escapeText(value.name, nameSpecials);
        container.appendChild(new SettingsNode(toUtf8Text(name), toUtf8Text(encoded.data)));
    }
}

// Sections are not nested: each goes straight into the document under its full path, parent before
// children. A key without values still gets its section, or it would be lost on reading.
void writeSubKeys(const RegistryKeyNode& key, const String& path, SettingsDocument& document) {
    for (const auto& sub : key.subKeys) {
        const String subPath =
            (path.empty() ? String() : path + keyPathSeparator) + escapeText(sub->name, sectionSpecials);
        SettingsSection* section = SettingsSection::create(false);
        section->setName(subPath);
        document.appendChild(section);
        writeValues(*sub, *section);
        writeSubKeys(*sub, subPath, document);
    }
}

// Comments and blank lines are passed over; anything else must be a value.
bool readValues(const SettingsContainer& container, RegistryKeyNode& key) {
    for (int32_t i = 0; i < container.childCount(); ++i) {
        const SettingsNode* line = container.childAt(i);
        // Sections belong to the document level and are handled by readRegistryKeyText.
        if (line->kind() == SettingsNode::Kind::section) continue;
        if (line->kind() != SettingsNode::Kind::node) return false;
        if (!line->isNamed()) continue;
        const String name = SettingsNode::name(line);
        const std::size_t colon = name.find(tagSeparator);
        if (colon == String::npos) return false;
        const auto valueName = unescapeText(name.substr(colon + 1));
        uint32_t type = 0;
        auto data = decodeData(name.substr(0, colon), SettingsNode::getString(line), type);
        // Name and data are both checked before the key is touched, so a bad line adds nothing
        // itself, though earlier lines stay.
        if (!valueName || !data) return false;
        key.setValue(*valueName, type, std::move(*data));
    }
    return true;
}

// The key a section stands for, made with the keys above it.
RegistryKeyNode* sectionKey(const String& path, RegistryKeyNode& root) {
    RegistryKeyNode* key = &root;
    // The <= lets an empty path, or one ending in a separator, produce an empty last name, which
    // is refused below. For a\b, start goes 0, 2, 4 and stops.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(keyPathSeparator, start), path.size());
        // The path is split before unescaping, so an escaped backslash stays part of a name.
        const auto name = unescapeText(path.substr(start, end - start));
        if (!name || name->empty() || name->size() > host::registryNameLimit) return nullptr;
        std::shared_ptr<RegistryKeyNode> next = key->findSubKey(*name);
        // An existing key is reused, so sections may come in any order and a parent may appear
        // after its child.
        key = next ? next.get() : key->addSubKey(*name).get();
        start = end + 1;
    }
    return key;
}

} // namespace

void writeRegistryKeyText(const RegistryKeyNode& key, SettingsDocument& document) {
    writeValues(key, document);
    writeSubKeys(key, {}, document);
}

// The document's own lines are the top key's values; the sections then fill the keys below it.
bool readRegistryKeyText(const SettingsDocument& document, RegistryKeyNode& key) {
    if (!readValues(document, key)) return false;
    for (int32_t i = 0; i < document.childCount(); ++i) {
        const SettingsNode* child = document.childAt(i);
        if (child->kind() != SettingsNode::Kind::section) continue;
        const auto* section = static_cast<const SettingsSection*>(child);
        RegistryKeyNode* sub = sectionKey(SettingsNode::name(section), key);
        if (!sub || !readValues(*section, *sub)) return false;
    }
    return true;
}

uint32_t saveRegistryKeyFile(const RegistryKeyNode& key, const char16_t* file) {
    const Ref<SettingsDocument> document = Ref<SettingsDocument>::adopt(newSettingsDocument());
    writeRegistryKeyText(key, *document);
    // Clears any earlier error, so that what is read after a failed save is not left over from
    // another call.
    host::SetLastError(host::ERROR_SUCCESS);
    if (document->saveToFile(file)) return host::ERROR_SUCCESS;
    const uint32_t error = host::GetLastError();
    // A failed save that set no error must still not report success.
    return error != host::ERROR_SUCCESS ? error : host::ERROR_WRITE_FAULT;
}

} // namespace zt
