#pragma once
// What a MessageBoxW of some flags shows: its buttons left to right with the answer each gives,
// the answer of Return and of Escape or closing the box, and how grave it looks. Plain data, so
// that the mapping is tested without a display.
#include <cstdint>
#include <vector>

#include "host/winsys/types.h"

namespace host::sdl {

struct MessageBoxButton {
    int32_t answer; // IDOK ...
    const char* text;
};

enum class MessageBoxKind { information, warning, error };

struct MessageBoxLayout {
    std::vector<MessageBoxButton> buttons;
    int32_t defaultAnswer = IDOK;
    // Boxes without a Cancel button cannot be dismissed on the system; the box that SDL shows can
    // be closed all the same, and answers as its most cautious button.
    int32_t escapeAnswer = IDOK;
    MessageBoxKind kind = MessageBoxKind::information;
};

// Button sets the system does not have show OK.
MessageBoxLayout messageBoxLayout(UINT flags);
// The box's answer for the button id SDL reports (the answers themselves; below 0 when the box
// was closed without one).
int32_t messageBoxAnswer(const MessageBoxLayout& layout, int32_t buttonId);

} // namespace host::sdl
