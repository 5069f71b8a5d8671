// The clipboard through the SDL driver under X: another program (xclip, started by argument
// vector) reads the text we copy, and what it copies reaches us as UTF-16 with the listeners told.
#include "host/winsys/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/kernel/global_memory.h"
#include "host/winsys/messages.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/system_services.h"
#include "tests/host/winsys/probe.h"

extern char** environ;

namespace host::test {
namespace {

const std::u16string ours = u"ours \u00E9 \u20AC \U0001F600";
const std::string oursUtf8 = "ours \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";

void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Reads what is in the pipe now, without waiting.
void drain(int fd, std::string& output) {
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
}

// Runs xclip on the clipboard selection with input on its standard input, pumping the window
// system meanwhile (the driver answers X's requests for our text as it pumps); what it wrote, or
// a note of what went wrong. xclip -i leaves a process of its own behind that serves the text
// until another program takes the clipboard: it starts in a process group of its own, whose id
// goes to leftovers for the caller to end, and holds none of our descriptors (its errors go
// nowhere), so that nothing waiting for the end of our output waits for it.
std::string runXclip(const char* direction, const std::string& input, std::vector<pid_t>& leftovers) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return "pipe failed";
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return "pipe failed";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"xclip", direction, "-selection", "clipboard", nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "xclip", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return "xclip did not start";
    }
    leftovers.push_back(pid);
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(in[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string output;
    bool ended = false;
    // Half a minute, as long as the other waits: a loaded machine is slow, a lost answer is a fault.
    for (int i = 0; i < 6000 && !ended; ++i) {
        drain(out[0], output);
        int status = 0;
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            pump();
            usleep(5000);
        }
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        output = "xclip did not end";
    } else {
        // What it wrote just before it ended.
        drain(out[0], output);
    }
    close(out[0]);
    return output;
}

std::u16string clipboardUnicodeText(HWND window) {
    std::u16string text;
    if (!OpenClipboard(window)) return u"not opened";
    if (HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* units = static_cast<const char16_t*>(GlobalLock(block));
        if (units) text.assign(units, std::char_traits<char16_t>::length(units));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

class SdlClipboard : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        ASSERT_NE(dynamic_cast<sdl::SdlDriver*>(&driver()), nullptr) << "the SDL driver did not start";
        resetClipboard();
        window = createProbe();
        listen(true);
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, globalBlockFromText(ours.data(), ours.size()));
        CloseClipboard();
        pump();
        resetProbe();
    }
    void TearDown() override {
        // What xclip left behind serves the clipboard until the server ends; a display of the
        // user's own would keep it.
        for (pid_t group : xclipGroups) kill(-group, SIGTERM);
        resetClipboard();
        listen(false);
        DestroyWindow(window);
        Windows::TearDown();
    }
    void listen(bool on) {
        auto entry = reinterpret_cast<ClipboardFormatListenerProc>(
            builtInProcedure(u"user32", on ? "AddClipboardFormatListener" : "RemoveClipboardFormatListener"));
        ASSERT_TRUE(entry(window));
    }
    bool pumpUntilUpdated() {
        for (int i = 0; i < 3000; ++i) {
            pump();
            const std::vector<UINT> seen = loggedMessages(window);
            if (std::count(seen.begin(), seen.end(), WM_CLIPBOARDUPDATE) > 0) return true;
            usleep(10000);
        }
        return false;
    }

    std::string xclip(const char* direction, const std::string& input) {
        return runXclip(direction, input, xclipGroups);
    }

    HWND window = 0;
    std::vector<pid_t> xclipGroups;
};

TEST_F(SdlClipboard, AnotherProgramReadsOurText) {
    EXPECT_EQ(xclip("-o", ""), oursUtf8);
    // While it is ours, the text is the one we gave.
    EXPECT_EQ(driver().clipboardText(), ours);
    EXPECT_EQ(GetClipboardOwner(), window);
}

TEST_F(SdlClipboard, AnotherProgramsCopyReachesUsAndTheListeners) {
    const DWORD before = GetClipboardSequenceNumber();
    xclip("-i", "foreign \xC3\xBC \xF0\x9F\x98\x80");
    EXPECT_TRUE(pumpUntilUpdated());
    EXPECT_GT(GetClipboardSequenceNumber(), before);
    EXPECT_EQ(GetClipboardOwner(), 0u);
    EXPECT_EQ(clipboardUnicodeText(window), u"foreign \u00FC \U0001F600");
    // One program handing the clipboard to another is not reported: it is seen by its text when
    // the number is asked, and the listeners hear of it through their queue.
    resetProbe();
    const DWORD next = GetClipboardSequenceNumber();
    xclip("-i", "second");
    // The new owner takes the clipboard from xclip's process of its own in its own time.
    bool changed = false;
    for (int i = 0; i < 3000 && !changed; ++i) {
        changed = GetClipboardSequenceNumber() > next;
        if (!changed) usleep(10000);
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(pumpUntilUpdated());
    EXPECT_EQ(clipboardUnicodeText(window), u"second");
}

} // namespace
} // namespace host::test
