/*
 * Checks how MessageBox flags become a layout, with its buttons in order, default and escape
 * answers and kind, and how a pressed button's id becomes the answer the program gets. Neither
 * step opens a window, so both are tested as plain functions over tables of cases.
 */
#include "host/winsys/sdl/message_box_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::sdl {
namespace {

// Reduces the buttons to their answers, so that one comparison covers their number and order.
std::vector<int32_t> answers(const MessageBoxLayout& layout) {
    std::vector<int32_t> out;
    for (const MessageBoxButton& b : layout.buttons) out.push_back(b.answer);
    return out;
}

TEST(MessageBoxLayouts, FlagsGiveButtonsDefaultsAndLooks) {
    // The default flag picks a button by position: MB_DEFBUTTON2 on abort, retry, ignore gives
    // IDRETRY. The escape answer is IDCANCEL where there is such a button; otherwise it is IDNO
    // for yes and no, IDABORT for abort, retry, ignore, and IDOK for a lone OK. A question icon
    // has no kind of its own and counts as information.
    const struct {
        UINT flags;
        std::vector<int32_t> buttons;
        int32_t defaultAnswer;
        int32_t escapeAnswer;
        MessageBoxKind kind;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK, MessageBoxKind::information},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK, IDCANCEL, MessageBoxKind::information},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2,
         {IDABORT, IDRETRY, IDIGNORE},
         IDRETRY,
         IDABORT,
         MessageBoxKind::error},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
         {IDYES, IDNO, IDCANCEL},
         IDCANCEL,
         IDCANCEL,
         MessageBoxKind::warning},
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDNO, MessageBoxKind::information},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, MessageBoxKind::information},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL, MessageBoxKind::information},
        // A default past the last button is the first; a button set the system lacks is OK.
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES, IDNO, MessageBoxKind::information},
        {0x7, {IDOK}, IDOK, IDOK, MessageBoxKind::information},
    };
    for (const auto& c : cases) {
        const MessageBoxLayout layout = messageBoxLayout(c.flags);
        EXPECT_EQ(answers(layout), c.buttons) << std::hex << c.flags;
        EXPECT_EQ(layout.defaultAnswer, c.defaultAnswer) << std::hex << c.flags;
        EXPECT_EQ(layout.escapeAnswer, c.escapeAnswer) << std::hex << c.flags;
        EXPECT_EQ(layout.kind, c.kind) << std::hex << c.flags;
        // The label must not be empty, whatever its wording.
        for (const MessageBoxButton& b : layout.buttons) EXPECT_NE(std::string(b.text), "");
    }
}

TEST(MessageBoxLayouts, TheAnswerIsThePressedButtonOrTheEscapeAnswer) {
    const MessageBoxLayout layout = messageBoxLayout(MB_YESNOCANCEL);
    const struct {
        int32_t buttonId;
        int32_t answer;
    } cases[] = {{IDYES, IDYES}, {IDNO, IDNO}, {IDCANCEL, IDCANCEL}, {-1, IDCANCEL}, {IDOK, IDCANCEL}};
    for (const auto& c : cases) EXPECT_EQ(messageBoxAnswer(layout, c.buttonId), c.answer) << c.buttonId;
    // Without a cancel button the fallback is IDNO.
    EXPECT_EQ(messageBoxAnswer(messageBoxLayout(MB_YESNO), -1), IDNO);
}

} // namespace
} // namespace host::sdl
