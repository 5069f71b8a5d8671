#pragma once
// Font objects behind HFONT handles: the logical font they were made from and the sized font
// that answers it (shared with every other font of the same face, size and synthesis), and how
// contexts select them.
#include <atomic>
#include <memory>
#include <span>

#include "host/gdi/fonts.h"
#include "host/gdi/fonts/sized_font.h"
#include "host/gdi/objects.h"

namespace host {

class FontObject : public GdiObject {
public:
    LOGFONTW logFont{};
    // Null when the configuration had no font at all.
    std::shared_ptr<SizedFont> sized;
    // How many contexts have it selected; it cannot be deleted before that is 0.
    std::atomic<int32_t> selections{0};
};

// The font a context draws with: the selected one or the stock font.
FontObject& selectedFont(DeviceContext& context);
// SelectObject of a font: answers the previous font (the stock font's handle for a fresh context).
HGDIOBJ selectFont(DeviceContext& context, HFONT font);
// DeleteObject of a font; the stock font is never deleted.
BOOL deleteFont(HFONT font);
// A context that ends (DeleteDC, ReleaseDC) gives up its font (0: the stock font).
void fontDeselected(HFONT font);
// Where font linking finds characters the font lacks (a cluster's, base first): the face
// fontconfig prefers for them, at the size the logical font asks of that face. Null when no other
// face has them.
std::shared_ptr<SizedFont> linkedFont(const FontObject& font, std::span<const uint32_t> characters);

} // namespace host
