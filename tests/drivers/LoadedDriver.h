#pragma once

// A built driver module from build/Devices/, loaded with dlopen and its exports bound;
// closed and unloaded at the end of the test.
#include "platform/DriverModule.h"

#include <QByteArray>
#include <dlfcn.h>
#include <gtest/gtest.h>

class LoadedDriver
{
public:
    // Call inside SetUp: ASSERT_NO_FATAL_FAILURE(driver.Load("Talvo")).
    void Load(const char *name)
    {
        handle = dlopen((QByteArray(HEMRA_BINARY_DIR "/Devices/") + name + ".so").constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        open = bind<PFN_OpenDevice>("OpenDevice");
        close = bind<PFN_CloseDevice>("CloseDevice");
        isOpen = bind<PFN_IsOpen>("IsOpen");
        setCallback = bind<PFN_SetCallbackMsg>("SetCallbackMsg");
        desc = bind<PFN_GetDevDesc>("GetDevDesc");
        doConfig = bind<PFN_DoConfig>("DoConfig");
    }
    ~LoadedDriver()
    {
        if (handle) {
            close();
            dlclose(handle);
        }
    }
    // An export; optional ones may be missing.
    template <typename F> F find(const char *name) const { return reinterpret_cast<F>(dlsym(handle, name)); }

    void *handle = nullptr;
    PFN_OpenDevice open = nullptr;
    PFN_CloseDevice close = nullptr;
    PFN_IsOpen isOpen = nullptr;
    PFN_SetCallbackMsg setCallback = nullptr;
    PFN_GetDevDesc desc = nullptr;
    PFN_DoConfig doConfig = nullptr;

private:
    template <typename F> F bind(const char *name)
    {
        auto f = find<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
};
