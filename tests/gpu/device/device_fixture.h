#pragma once
// A graphics device over the recording null backend, with the application object whose queue
// carries its posted work, and the log it writes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/null_backend.h"
#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"
#include "tests/support/log_recorder.h"

namespace zt::test {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<host::d3d9::NullBackend>();
        host::setD3D9Backend(backend);
        applicationFactory();
        // The session monitor follows the application it first met: this test's, asked here on
        // the main thread so that no worker of a test makes it.
        stopSessionLockModule();
        startSessionLockModule();
        isSessionLocked();
        log = std::make_unique<LogRecorder>();
    }
    void TearDown() override {
        RefCountedObject::free(device);
        device = nullptr;
        log.reset();
        stopSessionLockModule();
        startSessionLockModule();
        if (!guiApplication->closed()) guiApplication->shutdown();
        guiApplication->free();
        host::setD3D9Backend(std::make_shared<host::d3d9::NullBackend>());
    }
    // A device over a new interface of the backend as it is now.
    GraphicsDevice* makeDevice() {
        host::IDirect3D9Ex* direct3D = nullptr;
        EXPECT_EQ(host::Direct3DCreate9Ex(host::D3D_SDK_VERSION, &direct3D), host::S_OK);
        RefCountedObject::free(device);
        device = new GraphicsDevice(direct3D);
        direct3D->Release();
        return device;
    }
    static host::d3d9::NullAdapter adapter(host::DWORD vendor, host::DWORD pixelShader, host::HMONITOR monitor) {
        host::d3d9::NullAdapter a = host::d3d9::defaultNullAdapter();
        a.facts.identifier.VendorId = vendor;
        a.facts.caps.PixelShaderVersion = pixelShader;
        a.facts.monitor = monitor;
        return a;
    }

    std::shared_ptr<host::d3d9::NullBackend> backend;
    std::unique_ptr<LogRecorder> log;
    GraphicsDevice* device = nullptr;
};

} // namespace zt::test
