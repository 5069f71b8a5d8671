/*
 * Keeps one ordered list of modules and a count of how many, from the front, are running. Starting
 * raises the count and stopping lowers it, so a module added late is picked up by the next
 * startAll().
 */
#include "foundation/core/modules.h"

#include <cstring>

#include "foundation/containers/bits.h"
#include "foundation/core/leak_report.h"
#include "foundation/core/process_services.h"
#include "foundation/core/random.h"
#include "foundation/files/file_system.h"
#include "foundation/logging/logging.h"
#include "foundation/streams/open_hooks.h"
#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"
#include "foundation/threads/clock.h"
#include "foundation/threads/thread.h"
#include "foundation/threads/worker_object.h"

namespace zt {

// The object module stands first so that its stop, which reports leaks, runs after those of the
// other modules here. A null function means nothing to do on that side.
const ModuleList& foundationModules() {
    static const ModuleList modules{
        {"object", startObjectModule, stopObjectModule},
        {"bits", startBitsModule, nullptr},
        {"text", startTextModule, stopTextModule},
        {"clock", startClockModule, nullptr},
        {"logging", startLoggingModule, stopLoggingModule},
        {"threads", startThreadModule, stopThreadModule},
        {"workers", nullptr, stopWorkerModule},
        {"file system", startFileSystemModule, nullptr},
        {"exe path", startExePathModule, stopExePathModule},
        {"random", startRandomModule, nullptr},
        {"process services", startProcessServicesModule, stopProcessServicesModule},
        {"streams", startStreamModule, nullptr},
        {"file streams", startFileStreamModule, nullptr},
    };
    return modules;
}

ModuleRegistry& ModuleRegistry::global() {
    static ModuleRegistry registry;
    return registry;
}

void ModuleRegistry::add(const ModuleList& modules) {
    for (const Module& m : modules) {
        // Names are compared by content, also with entries just appended. The first entry of a
        // name keeps its place and its functions.
        bool listed = false;
        for (const Module& o : order_) listed = listed || std::strcmp(o.name, m.name) == 0;
        if (!listed) order_.push_back(m);
    }
}

void ModuleRegistry::startAll() {
    while (started_ < order_.size()) {
        const Module& m = order_[started_];
        if (m.start) m.start();
        // Raised only after start() returns: a module whose start throws does not count as
        // started, and the next startAll() tries it again.
        ++started_;
    }
}

void ModuleRegistry::stopAll() {
    while (started_ > 0) {
        // Lowered first, so isStarted() already answers false while the module stops. With three
        // started, the indexes run 2, 1, 0.
        --started_;
        const Module& m = order_[started_];
        if (m.stop) m.stop();
    }
}

bool ModuleRegistry::isStarted(const char* name) const {
    for (std::size_t i = 0; i < started_; ++i)
        if (std::strcmp(order_[i].name, name) == 0) return true;
    return false;
}

} // namespace zt
