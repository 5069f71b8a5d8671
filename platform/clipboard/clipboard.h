#pragma once
// The process-wide clipboard: Unicode text in and out, a prefix test on the text without copying
// all of it, and pictures as device-independent bitmaps both ways. It is a change notifier whose
// value is the system's clipboard sequence number: the hidden application window's clipboard
// notification and, after a write, the notifier's timer have it signal contentChanged.
// Every operation opens and closes the clipboard once, so that calls nest inside an outer
// open/close pair of the caller, and the system's clipboard closes when the outermost pair ends.
// Main thread only.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "imaging/loading/image_loader.h"
#include "platform/loop/change_notifier.h"

namespace zt {

class ClipboardListener;
class DibSection;

class Clipboard : public ChangeNotifier {
public:
    Clipboard();

    // Empties the clipboard inside an opening of its own.
    virtual void clear();
    // Closes one level; the last closes the system's clipboard.
    virtual void close();
    // Opens the system's clipboard for the hidden application window at the outermost level;
    // false when it cannot be opened, busy telling whether another program holds it.
    virtual bool open();

    // The CF_UNICODETEXT text, up to its zero or the block's end; empty without one. False
    // when the clipboard cannot be opened or the text cannot be read.
    bool text(String& out);
    // Whether the clipboard's text begins with the prefix, folding case when asked; the empty
    // prefix begins any text there is.
    bool textBeginsWith(const String& prefix, bool ignoreCase);
    // Empty the clipboard and store the text.
    void setText(const String& text) override;
    void setTextBuffer(const Char* buffer, int32_t count);
    // Stores the section as CF_DIB: its header part (the header with its palette or channel
    // masks) and its pixels. Pictures stored inside one outer opening share one emptying.
    void setDib(DibSection* section);
    // Makes the section from the clipboard's CF_DIB, within the block and the picture cap; it is
    // left as it was when there is none or its layout is one no section takes.
    void readDib(DibSection* section);
    // The clipboard's picture as an owning handle; null when it has none with pixels.
    Ref<ImageHandle> image();
    // Stores the handle's full-size picture and keeps its name.
    void setImage(ImageHandle* image) override;
    int32_t sequenceNumber();

    bool busy() const { return busy_; }
    int32_t openCount() const { return openCount_; }
    host::HWND ownerWindow() const { return ownerWindow_; }
    const String& lastImageName() const { return lastImageName_; }

protected:
    int32_t pollValue() override { return sequenceNumber(); }
    void teardown() override;

private:
    bool busy_ = false;
    int32_t openCount_ = 0;
    host::HWND ownerWindow_ = 0;
    bool emptied_ = false;
    String lastImageName_;
    ClipboardListener* listener_ = nullptr;
};

// Opens the clipboard for a scope and closes it at the end when the opening succeeded.
class ClipboardScope {
public:
    explicit ClipboardScope(Clipboard& clipboard)
        : clipboard_(clipboard)
        , opened_(clipboard.open()) {}
    ~ClipboardScope() {
        if (opened_) clipboard_.close();
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    explicit operator bool() const { return opened_; }

private:
    Clipboard& clipboard_;
    bool opened_;
};

extern Clipboard* clipboard;

// Makes the clipboard (freeing one made before) and frees it at the end.
void startClipboardModule();
void stopClipboardModule();

} // namespace zt
