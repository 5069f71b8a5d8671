#pragma once
// The one entry that turns a stream of media bytes into a playable media object: the chain of
// media factories is asked (animated pictures first, then video), and the information of what
// it made goes into the media registry.
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/core/media_object.h"

namespace zt {

// ownsStream: the caller gives its reference to the stream up with the call. A factory that
// answers null has released an owned stream; one that answers an object keeps it as it needs.
using MediaFactory = Ref<MediaObject> (*)(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                          bool threadsWanted);
// Whether a name may be opened at all.
using MediaNameFilter = bool (*)(const String& name);

// Set by module starts; each module keeps the value it found and passes on what it declines.
extern MediaFactory mediaFactory;
extern MediaNameFilter mediaNameFilter;

// Null when no factory is installed, the filter refuses the name or the factory makes nothing;
// an owned stream is then released. Never raises for bad media.
Ref<MediaObject> openMediaObject(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                 bool threadsWanted);

} // namespace zt
