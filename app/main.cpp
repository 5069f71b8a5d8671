// The player's entry point.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app_texts.h"
#include "app/command_line/command_line_parser.h"
#include "drawing/modules.h"
#include "foundation/core/modules.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "foundation/version.h"
#include "gpu/modules.h"
#include "host/kernel/file_names.h"
#include "host/winsys/video_drivers.h"
#include "imaging/modules.h"
#include "platform/loop/application.h"
#include "platform/modules.h"
#include "platform/system/screen_saver.h"

namespace {

std::string programName() {
    return host::nativeName(zt::appTexts::programName);
}

void printVersion() {
    std::printf("%s %s\n", programName().c_str(), zt::versionText);
}

// The first call of the message loop; with no document window yet, the run ends after it.
void announceAndEnd(void*, int64_t, int32_t, int64_t) {
    printVersion();
    zt::application->terminate();
}

// The arguments as the system passed them; bytes that are not UTF-8 survive the round trip.
std::vector<zt::String> programArguments(int argc, char** argv) {
    std::vector<zt::String> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(host::wideName(argv[i]));
    return arguments;
}

// The run after the modules started: the exit code.
int run(const std::vector<zt::String>& arguments) {
    zt::ParsedCommandLine commandLine = zt::parseProgramArguments(arguments);
    zt::CommandLineOptions& options = *commandLine.options;
    // A request for help or the version before a mistake is answered, as GNU tools do.
    if (options.hasSwitch(zt::appTexts::helpSwitch)) {
        std::fputs(zt::utf16ToUtf8(zt::helpText()).c_str(), stdout);
        return 0;
    }
    if (options.hasSwitch(zt::appTexts::versionSwitch)) {
        printVersion();
        return 0;
    }
    if (commandLine.error.kind != zt::UsageError::Kind::none) {
        std::fputs(host::nativeName(zt::usageErrorReport(commandLine.error)).c_str(), stderr);
        return zt::appTexts::usageExitCode;
    }
    std::string driverError;
    if (!host::startVideoDriver(zt::appTexts::defaultVideoDriver, driverError)) {
        std::fprintf(stderr, "%s: %s\n", programName().c_str(), driverError.c_str());
        return zt::appTexts::noDisplayExitCode;
    }
    if (options.hasSwitch(zt::appTexts::logSwitch))
        zt::setLogger(new zt::FileLogger(u"", false));
    else if (options.hasSwitch(zt::appTexts::debugLogSwitch))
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
        zt::clearScreenSaverRunning();
        throw;
    }
    zt::clearScreenSaverRunning();
    zt::currentLogger()->writeEndBanner();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto& modules = zt::ModuleRegistry::global();
    try {
        modules.add(zt::foundationModules());
        modules.add(zt::imagingModules());
        modules.add(zt::drawingModules());
        modules.add(zt::platformModules());
        modules.add(zt::gpuModules());
        modules.startAll();
        const int status = run(programArguments(argc, argv));
        modules.stopAll();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName().c_str(), e.what());
        return 1;
    }
}
