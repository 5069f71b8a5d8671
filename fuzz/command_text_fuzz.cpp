// Command texts from documents and history entries: splitting and parsing take any text, and
// every parameter, quoted again, splits back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/command_line/command_line_parser.h"
#include "app/command_line/command_text.h"
#include "fuzz/app_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startAppModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    // Pairs of bytes, low first: any UTF-16 text, lone surrogates and NUL included.
    zt::String text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    zt::ParsedCommandLine line = zt::parseCommandText(text);
    if (line.error.kind != zt::UsageError::Kind::none) std::abort();
    const std::vector<zt::CommandArgument> arguments = zt::splitCommandText(text);
    if (line.parameters->count() != static_cast<int32_t>(arguments.size())) std::abort();
    for (const zt::CommandArgument& argument : arguments) {
        const std::vector<zt::CommandArgument> back = zt::splitCommandText(zt::quoteArgument(argument.text));
        if (back.size() != 1 || back[0].text != argument.text || !back[0].quoted) std::abort();
    }
    return 0;
}
