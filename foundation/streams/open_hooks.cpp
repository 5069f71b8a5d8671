/*
 * Chooses between embedded resources and files by the start of the name, and installs both openers
 * in the global stream hooks.
 */
#include "foundation/streams/open_hooks.h"

#include "foundation/fixed_texts.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/resource_stream.h"
#include "foundation/text/utf16.h"
#include "host/kernel/resources.h"

namespace zt {

Ref<Stream> openReadStream(const String& name) {
    const String prefix = texts::resourcePrefix;
    if (name.size() < prefix.size() || !sameTextIgnoringCase(name.substr(0, prefix.size()), prefix))
        return openFileForReading(name);
    // With logo.png after a prefix of p characters, the dot is at p + 4, so four characters, logo,
    // are taken.
    size_t dot = name.find(u'.');
    size_t end = dot == String::npos || dot == 0 ? name.size() : dot;
    return openResourceStream(name.substr(prefix.size(), end - prefix.size()), host::RT_RCDATA);
}

Ref<Stream> openWriteStream(const String& name, bool truncate) {
    return createFileForWriting(name, truncate);
}

void startFileStreamModule() {
    openReadStreamHook = openReadStream;
    openWriteStreamHook = openWriteStream;
}

} // namespace zt
