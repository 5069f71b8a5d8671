#pragma once
// What the command-line parser makes of a command line: the options object, a string-keyed
// table of switches and options with values, and the raw-parameter list (a KeyedList of every
// parameter as written). Names are stored lower-cased and looked up lower-cased; the option of
// the empty name holds the plain parameters.
#include <cstdint>
#include <vector>

#include "foundation/containers/hash_map.h"
#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"

namespace zt {

// A switch: present or not.
class CommandLineOption : public RefCountedObject {
public:
    explicit CommandLineOption(String name)
        : name_(std::move(name)) {}
    const String& name() const { return name_; }

private:
    String name_;
};

// The option-with-values class: its values in the order they were given.
class CommandLineValueOption : public CommandLineOption {
public:
    using CommandLineOption::CommandLineOption;
    int32_t valueCount() const { return static_cast<int32_t>(values_.size()); }
    // Empty outside 0..count-1.
    String value(int32_t index) const;
    void addValue(const String& value) { values_.push_back(value); }

private:
    std::vector<String> values_;
};

class CommandLineOptions : public StringHashMap {
public:
    static constexpr int32_t defaultBucketCount = 251;
    explicit CommandLineOptions(int32_t bucketCount = defaultBucketCount)
        : StringHashMap(bucketCount) {}

    // Whether a switch or an option of that name was given.
    bool hasSwitch(const String& name);
    // The option object of that name, or null; only a CommandLineValueOption carries values.
    CommandLineOption* findOption(const String& name);
    // The values of the nameless option: the plain parameters.
    CommandLineValueOption* plainParameters();

    void addSwitch(const String& name);
    // The option with values of that name, made when missing; a switch of that name gives way to it.
    CommandLineValueOption* addValueOption(const String& name);
    void removeOption(const String& name);

protected:
    void teardown() override;

private:
    StringHashNode* node(const String& name);
};

// The index-th value of the named option into text (emptied first); false when the option is
// absent, is a switch, or has no such value.
bool optionValue(CommandLineOptions* options, const String& name, int32_t index, String& text);

// Whether one raw parameter equals the text exactly.
bool hasRawParameter(KeyedList* parameters, const String& text);

} // namespace zt
