#pragma once
// The settings-text form of a registry key and everything below it: the key's own values come
// first, then a section per sub-key named by its path from the key ("[a\b]"), each value a line
// "tag:name=data" with the tag naming its type (sz, expand_sz, multi_sz, dword, qword, binary,
// or hex(type) for other types and for data that does not have its type's form). Names and
// texts escape '%', control characters, surrogates, blanks at either end and the characters the
// format would read otherwise as %XX or %uXXXX, so every key and value reads back exactly.
#include <cstdint>

#include "foundation/settings/settings_tree.h"
#include "host/winsys/registry.h"

namespace zt {

void writeRegistryKeyText(const host::RegistryKeyNode& key, SettingsDocument& document);
// Fills key (empty on entry) from a document; false when a line does not read as a value, a
// section name as a key path, or the document holds a block.
bool readRegistryKeyText(const SettingsDocument& document, host::RegistryKeyNode& key);
// The registry's key writer: the text written with the settings file's atomic save.
uint32_t saveRegistryKeyFile(const host::RegistryKeyNode& key, const char16_t* file);

} // namespace zt
