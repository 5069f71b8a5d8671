#pragma once
// The openers the file-stream module installs into openReadStreamHook and openWriteStreamHook
// (foundation/stream.h): every named input of the program is opened here, as a file or, behind
// the resource prefix, as an embedded resource.
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

// A name that starts with the resource prefix (in any letter case) opens the raw-data resource
// named by what follows, up to the first '.': the prefix then logo.png opens the resource logo.
// Any other name opens the file for reading. Null when neither can be opened.
Ref<Stream> openReadStream(const String& name);
// createFileForWriting.
Ref<Stream> openWriteStream(const String& name, bool truncate);

void startFileStreamModule();

} // namespace zt
