#pragma once
// TransitionDescriptor: which effect to make and with which parameters, filled by the application
// shell from a page's settings. A document may give fewer entries than an effect reads: the
// missing ones read as 0 and false.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

class TransitionDescriptor : public RefCountedObject {
public:
    int32_t kind = 0;
    std::vector<int32_t> intParams;
    std::vector<float> floatParams;
    // Booleans, one byte each.
    std::vector<uint8_t> flags;
    // Handed unchanged to the custom transition hook; null when the page gives none.
    Ref<RefCountedObject> customData;

    int32_t intParam(int32_t index) const;
    float floatParam(int32_t index) const;
    bool flag(int32_t index) const;
};

} // namespace zt
