/*
 * Keeps the options of a command line in a hash table whose nodes hold one option object each.
 * Adding, finding and removing all lower-case the name first, so one key serves every spelling.
 * Whether a node holds a plain switch or an option with values is told by a dynamic cast.
 */
#include "app/command_line/command_line_options.h"

#include "foundation/text/utf16.h"

namespace zt {

String CommandLineValueOption::value(int32_t index) const {
    return index >= 0 && index < valueCount() ? values_[static_cast<std::size_t>(index)] : String();
}

StringHashNode* CommandLineOptions::node(const String& name) {
    return find(lowerCase(name));
}

bool CommandLineOptions::hasSwitch(const String& name) {
    return findOption(name) != nullptr;
}

CommandLineOption* CommandLineOptions::findOption(const String& name) {
    StringHashNode* found = node(name);
    // The static cast relies on nodes holding nothing but option objects, which is what the two
    // add methods put there.
    return found ? static_cast<CommandLineOption*>(found->first()) : nullptr;
}

CommandLineValueOption* CommandLineOptions::plainParameters() {
    return dynamic_cast<CommandLineValueOption*>(findOption(String()));
}

void CommandLineOptions::addSwitch(const String& name) {
    const String key = lowerCase(name);
    StringHashNode* entry = findOrAdd(key);
    // An option already under this name stays, values included, so repeating a switch adds no
    // second object.
    if (entry->count() == 0) entry->add(new CommandLineOption(key));
}

CommandLineValueOption* CommandLineOptions::addValueOption(const String& name) {
    const String key = lowerCase(name);
    StringHashNode* entry = findOrAdd(key);
    if (auto* existing = dynamic_cast<CommandLineValueOption*>(entry->first())) return existing;
    // A plain switch can sit here; it is cleared so that first() gives the new option.
    entry->clear();
    auto* option = new CommandLineValueOption(key);
    entry->add(option);
    return option;
}

void CommandLineOptions::removeOption(const String& name) {
    const String key = lowerCase(name);
    if (StringHashNode* found = find(key)) found->clear();
    remove(key);
}

void CommandLineOptions::teardown() {
    clear(true);
    StringHashMap::teardown();
}

bool optionValue(CommandLineOptions* options, const String& name, int32_t index, String& text) {
    text.clear();
    auto* option = options ? dynamic_cast<CommandLineValueOption*>(options->findOption(name)) : nullptr;
    // The range is checked here as well because value() answers an empty text for a bad index,
    // which could not be told from an empty value.
    if (!option || index < 0 || index >= option->valueCount()) return false;
    text = option->value(index);
    return true;
}

bool hasRawParameter(KeyedList* parameters, const String& text) {
    return parameters && parameters->indexOfKey(text) >= 0;
}

} // namespace zt
