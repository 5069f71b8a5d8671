#pragma once
// The recording side of the conversion streams, for tests: while an AcmRecorder lives, every
// conversion is recorded, and its action runs inside each one, where a codec could disturb the
// calling thread's state.
#include <functional>
#include <vector>

#include "host/acm/acm.h"

namespace host {

struct AcmConversionRecord {
    DWORD sourceLength;
    DWORD flags;
    DWORD sourceUsed;
    DWORD destinationUsed;
};

class AcmRecorder {
public:
    // Installs itself; one at a time.
    AcmRecorder();
    ~AcmRecorder();
    AcmRecorder(const AcmRecorder&) = delete;
    AcmRecorder& operator=(const AcmRecorder&) = delete;

    std::vector<AcmConversionRecord> conversions;
    std::function<void()> duringConversion;
};

// The recorder installed now, or null; for the conversion streams.
AcmRecorder* activeAcmRecorder();

} // namespace host
