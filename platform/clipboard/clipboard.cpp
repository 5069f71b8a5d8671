/*
 * Moves Unicode text between strings and the system's clipboard and passes on its change notices.
 * The text operations and clear hold a ClipboardScope, whose open and close count levels in
 * openCount_. A write builds its memory block first, then empties the clipboard and hands the
 * block over. Update notices arrive through the listener and end in refresh.
 */
#include "platform/clipboard/clipboard.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "host/kernel/errors.h"
#include "host/kernel/global_memory.h"
#include "host/winsys/clipboard.h"
#include "platform/clipboard/locked_block.h"
#include "platform/loop/application.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

Clipboard* clipboard = nullptr;

namespace {

void onClipboardUpdate(void* data, ClipboardListener*) {
    static_cast<Clipboard*>(data)->refresh();
}

// Copies the bytes because the pointer need not be aligned for a Char.
Char unitAt(const uint8_t* bytes, std::size_t index) {
    Char unit;
    std::memcpy(&unit, bytes + index * sizeof unit, sizeof unit);
    return unit;
}

} // namespace

Clipboard::Clipboard()
    : listener_(new ClipboardListener({onClipboardUpdate, this})) {}

void Clipboard::clear() {
    ClipboardScope scope(*this);
    if (scope) EmptyClipboard();
}

void Clipboard::close() {
    // The first test keeps an unmatched close from taking the count below 0; from 2 it goes to 1
    // and the system's clipboard stays open.
    if (openCount_ == 0 || --openCount_ > 0) return;
    CloseClipboard();
    ownerWindow_ = 0;
}

bool Clipboard::open() {
    if (openCount_ > 0) {
        ++openCount_;
        return true;
    }
    busy_ = false;
    HWND owner = platformApplication ? platformApplication->hiddenWindow() : 0;
    if (!OpenClipboard(owner)) {
        // Read straight after the failed call, before another system call can replace the error
        // code.
        busy_ = GetLastError() == ERROR_ACCESS_DENIED;
        return false;
    }
    ownerWindow_ = owner;
    emptied_ = false;
    openCount_ = 1;
    return true;
}

bool Clipboard::text(String& out) {
    out.clear();
    ClipboardScope scope(*this);
    if (!scope) return false;
    HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    // No text is a success with an empty result here, while textBeginsWith answers false for it.
    if (!block) return true;
    std::optional<std::u16string> text = globalBlockText(block);
    if (!text) {
        logText(clipboardTexts.logBlockNotLocked);
        return false;
    }
    out = std::move(*text);
    return true;
}

bool Clipboard::textBeginsWith(const String& prefix, bool ignoreCase) {
    ClipboardScope scope(*this);
    if (!scope) return false;
    HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    if (!block) return false;
    LockedBlock data(block);
    if (!data) {
        logText(clipboardTexts.logBlockNotLocked);
        return false;
    }
    // A block without a terminator ends the text at its end; a zero unit ends it earlier.
    const std::size_t units = data.size() / sizeof(Char);
    const std::size_t n = prefix.size();
    // Must come before the units are read, so that neither comparison below passes the block's
    // end; an odd last byte is not counted, 5 bytes giving 2 units.
    if (n > units) return false;
    if (ignoreCase) {
        String head(n, u'\0');
        if (n > 0) std::memcpy(head.data(), data.data(), n * sizeof(Char));
        // A zero within the head means the text ended before the prefix length was reached.
        return head.find(u'\0') == String::npos && sameTextIgnoringCase(head, prefix);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Char unit = unitAt(data.data(), i);
        if (unit == 0 || unit != prefix[i]) return false;
    }
    return true;
}

void Clipboard::setText(const String& text) {
    setTextBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void Clipboard::setTextBuffer(const Char* buffer, int32_t count) {
    ZT_ASSERT(count >= 0 && (buffer || count == 0), "clipboard text of " + std::to_string(count) + " units");
    ClipboardScope scope(*this);
    if (!scope) return;
    // Made before clear, so that a failure to get the block leaves the old contents in place.
    HGLOBAL block = globalBlockFromText(buffer, static_cast<std::size_t>(count));
    if (!block) {
        logText(clipboardTexts.logNoBlock);
        return;
    }
    clear();
    // A block the clipboard refuses stays ours.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
}

int32_t Clipboard::sequenceNumber() {
    return static_cast<int32_t>(GetClipboardSequenceNumber());
}

void Clipboard::teardown() {
    // The listener holds a pointer to this object, so it goes first.
    RefCountedObject::free(std::exchange(listener_, nullptr));
    if (clipboard == this) clipboard = nullptr;
    if (clipboardNotifier == this) clipboardNotifier = nullptr;
    ChangeNotifier::teardown();
}

void startClipboardModule() {
    RefCountedObject::free(clipboard);
    clipboard = new Clipboard;
    clipboardNotifier = clipboard;
}

void stopClipboardModule() {
    RefCountedObject::free(clipboard);
}

} // namespace zt
