/*
 * Keeps the living recorder in one atomic pointer; the release store follows the members'
 * construction, so a thread that acquires the pointer sees them built.
 */
#include "host/acm/acm_recorder.h"

#include <atomic>

namespace host {

namespace {

std::atomic<AcmRecorder*> active{nullptr};

} // namespace

AcmRecorder::AcmRecorder() {
    active.store(this, std::memory_order_release);
}

AcmRecorder::~AcmRecorder() {
    active.store(nullptr, std::memory_order_release);
}

AcmRecorder* activeAcmRecorder() {
    return active.load(std::memory_order_acquire);
}

} // namespace host
