#pragma once
// The ICC profile a JPEG file embeds in its APP2 segments.
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

// The profile joined from its numbered APP2 pieces, scanning the markers from the stream's
// position up to the first scan; empty when there is none or a piece is missing. What cannot be
// parsed is logged; it never raises.
Bytes extractJpegIccProfile(Stream& stream);

} // namespace zt
