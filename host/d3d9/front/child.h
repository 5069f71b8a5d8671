#pragma once
// Objects made by a device. While counted, a child holds a reference to its device, as Direct3D's
// do; for its whole life it keeps the device's memory, so that it can always take the device lock.
#include <memory>

#include "host/d3d9/front/object.h"

namespace host::d3d9 {

class Child : public Object {
public:
    explicit Child(std::shared_ptr<Device> device)
        : device_(std::move(device)) {}
    Device* owner() const override { return device_.get(); }
    Device& device() const { return *device_; }

protected:
    std::shared_ptr<Object> parent() const override;

    const std::shared_ptr<Device> device_;
};

} // namespace host::d3d9
