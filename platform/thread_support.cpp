/*
 * Takes the thread test and the clock from the host layer, lets a caller replace the clock, and
 * prints caught exceptions.
 */
#include "platform/thread_support.h"

#include <atomic>
#include <cstdio>

#include "host/winsys/messages.h"
#include "platform/platform_api.h"

namespace zt::standin {

namespace {

std::atomic<uint64_t (*)()> tickSource{nullptr};

} // namespace

bool isMainThread() { return host::GetCurrentThreadId() == mainThreadId; }

uint64_t tickCountMs() {
    // Loaded once, so a reset to null on another thread cannot come between the test and the call.
    auto source = tickSource.load();
    return source ? source() : host::messageTime();
}

void setTickCountSource(uint64_t (*source)()) { tickSource = source; }

void showException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoetrope: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zoetrope: unknown exception\n");
    }
}

} // namespace zt::standin
