// The player's entry point.
#include <cstdio>
#include <cstring>
#include <exception>

#include "drawing/modules.h"
#include "foundation/core/modules.h"
#include "foundation/logging/logging.h"
#include "foundation/version.h"
#include "imaging/modules.h"
#include "platform/loop/application.h"
#include "platform/modules.h"

namespace {

void printHelp() {
    std::printf("Usage: zoetrope [OPTION]... [DOCUMENT]\n"
                "Plays a multimedia presentation document.\n"
                "\n"
                "      --log        write a log file beside the program, or in the state folder\n"
                "      --debug-log  send the log to the debugger output (standard error)\n"
                "      --help       display this help and exit\n"
                "      --version    output version information and exit\n");
}

// The first call of the message loop; with no document window yet, the run ends after it.
void announceAndEnd(void*, int64_t, int32_t, int64_t) {
    std::printf("zoetrope %s\n", zt::versionText);
    zt::application->terminate();
}

} // namespace

int main(int argc, char** argv) {
    bool logFile = false;
    bool debugLog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0) logFile = true;
        if (std::strcmp(argv[i], "--debug-log") == 0) debugLog = true;
        if (std::strcmp(argv[i], "--help") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zoetrope %s\n", zt::versionText);
            return 0;
        }
    }
    auto& modules = zt::ModuleRegistry::global();
    try {
        modules.add(zt::foundationModules());
        modules.add(zt::imagingModules());
        modules.add(zt::drawingModules());
        modules.add(zt::platformModules());
        modules.startAll();
        if (logFile)
            zt::setLogger(new zt::FileLogger(u"", false));
        else if (debugLog)
            zt::setLogger(new zt::DebugOutputLogger);
        zt::currentLogger()->writeStartBanner();
        zt::applicationFactory();
        auto* start = new zt::QueuedProcedure(announceAndEnd, nullptr);
        start->addRef(); // the run consumes the poster's reference
        zt::application->post(zt::application->queuedProcedureId(), start);
        try {
            zt::guiApplication->messageLoop();
        } catch (...) {
            zt::application->terminate();
            throw;
        }
        zt::currentLogger()->writeEndBanner();
        modules.stopAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoetrope: %s\n", e.what());
        return 1;
    }
    return 0;
}
