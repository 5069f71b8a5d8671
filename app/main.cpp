// The player's entry point.
#include <cstdio>
#include <cstring>
#include <exception>

#include "foundation/modules.h"
#include "foundation/version.h"

namespace {

void printHelp() {
    std::printf("Usage: zoetrope [OPTION]... [DOCUMENT]\n"
                "Plays a multimedia presentation document.\n"
                "\n"
                "      --help     display this help and exit\n"
                "      --version  output version information and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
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
        modules.startAll();
        std::printf("zoetrope %s\n", zt::versionText);
        modules.stopAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoetrope: %s\n", e.what());
        return 1;
    }
    return 0;
}
