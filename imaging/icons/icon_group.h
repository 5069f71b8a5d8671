#pragma once
// An icon group of a PE file turned back into the bytes of an icon file: the group's header,
// one directory entry per icon it names, then the icons' data in the same order.
#include "foundation/streams/stream.h"
#include "imaging/icons/pe_resources.h"

namespace zt {

// Writes the icon file to output. False when an argument is missing, the entry is no icon
// group, the group names an icon its reader does not hold, or the data of the group or of an
// icon lies outside the PE stream, or the icons together are larger than the PE stream (what was
// written by then stays). Write errors of the output pass out. The PE stream's position is the
// same afterwards, on every path.
bool iconGroupToIcoStream(Stream* pe, Stream* output, const PeResourceEntry* group);

} // namespace zt
