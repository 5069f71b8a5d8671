/*
 * Returns the device as its parent Object, which needs Device's full definition.
 */
#include "host/d3d9/front/child.h"

#include "host/d3d9/front/device.h"

namespace host::d3d9 {

std::shared_ptr<Object> Child::parent() const {
    return device_;
}

} // namespace host::d3d9
