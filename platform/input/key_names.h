#pragma once
// The names of keys for shortcut texts, by virtual-key code, and two indexes that find a code by
// its name or its alternative name (both without regard to case).
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

struct Shortcut {
    uint16_t key = 0;
    int32_t modifiers = 0;
};

// An identifier shown as a name: its first letter kept, the rest in lower case, and an
// underscore dropped with the letter after it kept as it is ("PAGE_UP" gives "PageUp").
String keyDisplayName(const String& identifier);
// Names the key (1 to 255; a name is required) with the display name of name, and gives it the
// alternative name as it stands when there is one. Naming a key again replaces the name shown;
// every name given stays findable.
void registerKeyName(uint16_t key, const String& name, const String* alternative);
// Registers the table's names; on the first use of the names.
void buildKeyNameTable();

// The alternative name when preferred and present, else the name; keys without a name (and 0,
// and codes from 256 on) as a fixed prefix and the code in hexadecimal, at least two digits.
String keyName(uint32_t key, bool preferAlternative);
// The modifiers' texts and the key's, joined by the separator; empty for key 0.
String keyComboText(const Shortcut& shortcut);
// The key of a name (alternative: of an alternative name), 0 when no key has it.
uint16_t keyCodeByName(const String& name, bool alternative);

} // namespace zt
