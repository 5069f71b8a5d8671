#pragma once
// A test switch for GetCharacterPlacementW: while a script is set it answers every call in place
// of the layout, failing (0) or filling the results as it likes, so that the fallback paths of
// callers can be reached and unusual results played to them.
#include <functional>

#include "host/gdi/fonts.h"

namespace host {

using CharacterPlacementScript =
    std::function<DWORD(HDC dc, const char16_t* text, int32_t count, GCP_RESULTSW* results, DWORD flags)>;

// An empty script gives the calls back to the layout.
void setCharacterPlacementScript(CharacterPlacementScript script);

} // namespace host
