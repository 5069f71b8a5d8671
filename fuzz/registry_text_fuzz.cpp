// The current user's registry file: any bytes either read as keys or are refused, and keys that
// were read come back unchanged through the text they are written as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/core/modules.h"
#include "foundation/core/ref.h"
#include "foundation/settings/settings_tree.h"
#include "fuzz/fuzz_support.h"
#include "platform/registry/registry_text.h"

namespace {

// Compares by position, so values or subkeys in another order count as a difference. The counts
// must be compared first: the loops run to a's sizes and index b with them.
bool sameKeys(const host::RegistryKeyNode& a, const host::RegistryKeyNode& b) {
    if (a.name != b.name || a.values.size() != b.values.size() || a.subKeys.size() != b.subKeys.size()) return false;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        const host::RegistryValue& x = a.values[i];
        const host::RegistryValue& y = b.values[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    for (std::size_t i = 0; i < a.subKeys.size(); ++i)
        if (!sameKeys(*a.subKeys[i], *b.subKeys[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::ModuleRegistry::global().add(zt::foundationModules());
    zt::ModuleRegistry::global().startAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shift binds tighter than the comparison, so inputs above 65536 bytes are skipped.
    if (size > 1 << 16) return 0;
    const zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    const zt::Ref<zt::SettingsDocument> document = zt::Ref<zt::SettingsDocument>::adopt(zt::newSettingsDocument());
    host::RegistryKeyNode keys;
    // A refusal by the loader or by the key reader is an accepted outcome and ends the run. What
    // follows needs keys that were read whole.
    if (!document->loadFromStream(stream.get()) || !zt::readRegistryKeyText(*document, keys)) return 0;

    const zt::Ref<zt::SettingsDocument> written = zt::Ref<zt::SettingsDocument>::adopt(zt::newSettingsDocument());
    zt::writeRegistryKeyText(keys, *written);
    const zt::Ref<zt::SettingsDocument> reread = zt::Ref<zt::SettingsDocument>::adopt(zt::newSettingsDocument());
    host::RegistryKeyNode again;
    // The order of the tests matters: the text must load and its keys must be read into again
    // before the comparison means anything. Once the first bytes were accepted, a refusal here
    // aborts just as a changed key does.
    if (!reread->loadFromEscapedText(zt::SettingsContainer::saveToText(written.get())) ||
        !zt::readRegistryKeyText(*reread, again) || !sameKeys(keys, again))
        std::abort();
    return 0;
}
