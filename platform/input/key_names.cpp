/*
 * Maps virtual-key codes to display names and names back to codes from one process-wide table. The
 * lookups build the table on first use, from fixed texts, digits, letters and function keys. A
 * registration writes the slot of its code and adds the text to a hash index, so a lookup by code
 * reads an array and a lookup by name walks one bucket's chain. registerKeyName does not build the
 * table itself, so the first lookup writes the built-in names over names given earlier to the same
 * keys.
 */
#include "platform/input/key_names.h"

#include <array>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_hash.h"
#include "foundation/text/utf16.h"
#include "host/winsys/keyboard.h"
#include "platform/input/pointer_input.h"
#include "platform/platform_texts.h"

namespace zt {

namespace {

constexpr int32_t keyCount = 256;
constexpr int32_t bucketCount = 127;
constexpr int32_t functionKeyCount = 24;

// One name a key was given; each index chains the names of a bucket, the newest first, so that
// a key named twice keeps both names findable.
struct IndexedName {
    String text;
    uint16_t key = 0;
    int32_t next = -1;
};

struct NameIndex {
    // Index into names of a bucket's newest entry, -1 when empty; indexes stay right when the
    // vector moves its elements.
    std::array<int32_t, bucketCount> buckets;
    std::vector<IndexedName> names;

    NameIndex() { buckets.fill(-1); }

    static int32_t bucketOf(const String& text) {
        // Must ignore case as the comparison in find does, or a name typed in another case would
        // be sought in the wrong bucket.
        return static_cast<int32_t>(hashStringIgnoreCase(text, 1, static_cast<int32_t>(text.size())) % bucketCount);
    }
    void add(const String& text, uint16_t key) {
        const int32_t bucket = bucketOf(text);
        names.push_back({text, key, buckets[bucket]});
        buckets[bucket] = static_cast<int32_t>(names.size()) - 1;
    }
    uint16_t find(const String& text) const {
        for (int32_t i = buckets[bucketOf(text)]; i >= 0; i = names[i].next)
            if (sameTextIgnoringCase(names[i].text, text)) return names[i].key;
        // 0 can mean not found because registration asserts codes from 1 on.
        return 0;
    }
};

struct KeyNameTable {
    std::array<String, keyCount> names;
    std::array<String, keyCount> alternatives;
    NameIndex byName;
    NameIndex byAlternative;
    bool built = false;
};

KeyNameTable& table() {
    static KeyNameTable t;
    return t;
}

// The table, built on first use.
KeyNameTable& keyNames() {
    buildKeyNameTable();
    return table();
}

} // namespace

String keyDisplayName(const String& identifier) {
    String shown;
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        if (i == 0) {
            shown.push_back(identifier[0]);
        } else if (identifier[i] == u'_') {
            // Also drops an underscore at the end, and keeps the second of two in a row: "A__B"
            // gives "A_b".
            if (++i < identifier.size()) shown.push_back(identifier[i]);
        } else {
            shown += caseFold(identifier, static_cast<int32_t>(i) + 1, 1);
        }
    }
    return shown;
}

void registerKeyName(uint16_t key, const String& name, const String* alternative) {
    ZT_ASSERT(key >= 1 && key < keyCount, "key name for a key code outside 1..255");
    ZT_ASSERT(!name.empty(), "key name without a name");
    KeyNameTable& t = table();
    t.names[key] = keyDisplayName(name);
    // The index holds the display form: a name registered as "PAGE_UP" is found as "pageup", not
    // as "PAGE_UP".
    t.byName.add(t.names[key], key);
    // Without an alternative, one given earlier to this key stays.
    if (!alternative) return;
    t.alternatives[key] = *alternative;
    t.byAlternative.add(*alternative, key);
}

void buildKeyNameTable() {
    KeyNameTable& t = table();
    if (t.built) return;
    t.built = true;
    for (const KeyNameText& k : keyNameTexts) {
        const String alternative = k.alternative ? String(k.alternative) : String();
        registerKeyName(k.code, k.name, k.alternative ? &alternative : nullptr);
    }
    // For digits and capital letters the virtual-key code equals the character, so c serves as
    // both.
    for (char16_t c = u'0'; c <= u'9'; ++c) registerKeyName(c, String(1, c), nullptr);
    for (char16_t c = u'A'; c <= u'Z'; ++c) registerKeyName(c, String(1, c), nullptr);
    for (int32_t n = 1; n <= functionKeyCount; ++n)
        registerKeyName(static_cast<uint16_t>(host::VK_F1 + n - 1), inputTexts.functionKeyPrefix + intToStr(n),
                        nullptr);
}

String keyName(uint32_t key, bool preferAlternative) {
    const KeyNameTable& t = keyNames();
    // The range tests come before the array access; code 7, if unnamed, ends in "07".
    if (key == 0 || key >= keyCount || t.names[key].empty()) return inputTexts.unnamedKeyPrefix + intToHex(key, 2);
    if (preferAlternative && !t.alternatives[key].empty()) return t.alternatives[key];
    return t.names[key];
}

String keyComboText(const Shortcut& shortcut) {
    if (shortcut.key == 0) return {};
    const KeyNameTable& t = keyNames();
    String text;
    auto part = [&](const String& p) {
        if (!text.empty()) text += inputTexts.comboSeparator;
        text += p;
    };
    // The order is fixed: modifiers 10 (Shift 2 + Ctrl 8) with key S give Shift, Ctrl, S.
    if (shortcut.modifiers & modifierWindows) part(inputTexts.windowsKeyPrefix);
    if (shortcut.modifiers & modifierShift) part(inputTexts.shiftPrefix);
    if (shortcut.modifiers & modifierAlt) part(t.alternatives[host::VK_MENU]);
    if (shortcut.modifiers & modifierCtrl) part(t.alternatives[host::VK_CONTROL]);
    part(keyName(shortcut.key, true));
    return text;
}

uint16_t keyCodeByName(const String& name, bool alternative) {
    const KeyNameTable& t = keyNames();
    // If two keys share a name, the one registered last is found.
    return (alternative ? t.byAlternative : t.byName).find(name);
}

} // namespace zt
