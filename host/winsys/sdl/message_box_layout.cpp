/*
 * Works out a message box from its MB_ flags: the buttons with their answers, the default one, the
 * answer for escape and the kind of box. messageBoxAnswer then turns a button id back into an
 * answer by the same layout.
 */
#include "host/winsys/sdl/message_box_layout.h"

#include "host/winsys/winsys_constants.h"

namespace host::sdl {

MessageBoxLayout messageBoxLayout(UINT flags) {
    const MessageBoxButtonTexts& t = messageBoxButtonTexts;
    MessageBoxLayout layout;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        layout.buttons = {{IDOK, t.ok}, {IDCANCEL, t.cancel}};
        layout.escapeAnswer = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        layout.buttons = {{IDABORT, t.abort}, {IDRETRY, t.retry}, {IDIGNORE, t.ignore}};
        layout.escapeAnswer = IDABORT;
        break;
    case MB_YESNOCANCEL:
        layout.buttons = {{IDYES, t.yes}, {IDNO, t.no}, {IDCANCEL, t.cancel}};
        layout.escapeAnswer = IDCANCEL;
        break;
    case MB_YESNO:
        layout.buttons = {{IDYES, t.yes}, {IDNO, t.no}};
        // This box has no cancel button, so escape answers No.
        layout.escapeAnswer = IDNO;
        break;
    case MB_RETRYCANCEL:
        layout.buttons = {{IDRETRY, t.retry}, {IDCANCEL, t.cancel}};
        layout.escapeAnswer = IDCANCEL;
        break;
    case MB_CANCELTRYCONTINUE:
        layout.buttons = {{IDCANCEL, t.cancel}, {IDTRYAGAIN, t.tryAgain}, {IDCONTINUE, t.continueText}};
        layout.escapeAnswer = IDCANCEL;
        break;
    default:
        layout.buttons = {{IDOK, t.ok}};
        layout.escapeAnswer = IDOK;
        break;
    }
    // MB_DEFBUTTON2 is 0x100 and gives index 1. MB_DEFBUTTON3 on a box with two buttons gives 2,
    // past the end, and falls back to the first button, which each case above provides.
    const std::size_t defaultIndex = (flags & MB_DEFMASK) >> 8;
    layout.defaultAnswer = layout.buttons[defaultIndex < layout.buttons.size() ? defaultIndex : 0].answer;
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        layout.kind = MessageBoxKind::error;
        break;
    case MB_ICONEXCLAMATION:
        layout.kind = MessageBoxKind::warning;
        break;
    default:
        layout.kind = MessageBoxKind::information;
        break;
    }
    return layout;
}

int32_t messageBoxAnswer(const MessageBoxLayout& layout, int32_t buttonId) {
    for (const MessageBoxButton& button : layout.buttons)
        if (button.answer == buttonId) return buttonId;
    // An id that belongs to no button counts as escape, so the caller still gets one of the box's
    // own answers.
    return layout.escapeAnswer;
}

} // namespace host::sdl
