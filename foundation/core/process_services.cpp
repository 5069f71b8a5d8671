/*
 * Sets up and ends the instance lock, the run-state policy and the glyph-font hook. The lock's
 * name is built from exePath, which must therefore be set before the start function runs.
 */
#include "foundation/core/process_services.h"

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/text_hash.h"
#include "host/kernel/file_names.h"
#include "host/kernel/instance_lock.h"

namespace zt {

host::HANDLE instanceMutex = 0;
GlyphFontFactory glyphFontFactory = nullptr;

namespace {

String mutexName;
RunStatePolicy* installedPolicy = nullptr;

GlyphFont* noGlyphFont() {
    return nullptr;
}

// Decimal digits are ASCII, so widening each char gives correct UTF-16.
String decimal(uint32_t value) {
    const std::string digits = std::to_string(value);
    return String(digits.begin(), digits.end());
}

} // namespace

String instanceMutexName(const String& executablePath) {
    const String folder = extractFilePath(executablePath, false);
    const String fileName = extractFileName(executablePath);
    return texts::instanceMutexPrefix + decimal(hashChars(executablePath)) + decimal(hashChars(folder)) +
           decimal(hashChars(fileName)) + fileName;
}

bool isInstanceMutexHeldElsewhere() {
    return host::TryInstanceLock(instanceMutex) != host::InstanceLockState::held;
}

RunStatePolicy* runStatePolicy() {
    // Also makes a new base policy when the installed one was cleared, as at module stop.
    if (!installedPolicy) installedPolicy = new RunStatePolicy;
    return installedPolicy;
}

// Takes over the caller's reference without adding one.
void setRunStatePolicy(RunStatePolicy* policy) {
    RefCountedObject::free(installedPolicy);
    installedPolicy = policy;
}

void startProcessServicesModule() {
    mutexName = instanceMutexName(exePath);
    instanceMutex = host::OpenInstanceLock(host::nativeName(mutexName));
    // A function that returns null, not a null hook, so callers can call it untested.
    glyphFontFactory = noGlyphFont;
}

void stopProcessServicesModule() {
    setRunStatePolicy(nullptr);
    host::CloseInstanceLock(instanceMutex);
    instanceMutex = 0;
    mutexName.clear();
}

} // namespace zt
