#pragma once
// Process-wide services of the foundation library: the named single-instance mutex, the
// replaceable run-state policy and the glyph-font hook's default.
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/kernel/files.h"

namespace zt {

// The single-instance mutex, opened or created at module start (0 when that failed).
extern host::HANDLE instanceMutex;
// Its name: a fixed prefix, the decimal text hashes of the executable's full path, folder
// (without final separator) and file name, then the file name.
String instanceMutexName(const String& executablePath);
// False when this process holds the mutex (now, or took it over from an ended holder); true
// when another one does or the mutex could not be made.
bool isInstanceMutexHeldElsewhere();

// Three yes/no questions that the document start-up asks; the meanings belong to the
// subclass installed by the platform layer. The base answers false to all three.
class RunStatePolicy : public RefCountedObject {
public:
    virtual bool beginRun() { return false; }
    virtual bool endRun() { return false; }
    virtual bool isRunBlocked() { return false; }
};

// The installed policy; a base one is made on first use.
RunStatePolicy* runStatePolicy();
// Frees the current policy and installs this one (null clears it).
void setRunStatePolicy(RunStatePolicy* policy);

class GlyphFont;
// Makes a new glyph font, owned by the caller; the default makes none (null).
using GlyphFontFactory = GlyphFont* (*)();
extern GlyphFontFactory glyphFontFactory;

void startProcessServicesModule();
void stopProcessServicesModule();

} // namespace zt
