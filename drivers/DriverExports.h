/*
 * Generates the plain C functions through which a host reaches a module's CDriverApp object. Each
 * function forwards to the object and turns an exception into a fixed answer. The first export
 * macro covers the common functions; a module that also reports a type adds the second one, and
 * without it has no GetType export from here.
 */
#pragma once

#include "drivers/CDriverApp.h"
#include "platform/DriverModule.h"

#include <exception>

// Defines the module's C exports on its application object. No exception crosses the
// module boundary: a failing call answers 0 (or nothing).
#define HEMRA_DRIVER_GUARD(expr, failed) \
    try { return expr; } catch (...) { return failed; }

// Use it once per module, at namespace scope, with an object that outlives the host's calls: a
// second use would define the same functions again. extern "C" keeps the names unmangled and the
// visibility attribute keeps them exported even when the module is built with hidden symbols, so
// they can be looked up by name. A CloseDevice that throws answers 1, the same value
// CDriverApp::CloseDevice returns, so the result does not tell the two apart.
#define HEMRA_DRIVER_EXPORTS(app)                                                              \
    extern "C" {                                                                               \
    __attribute__((visibility("default"))) int OpenDevice(void)                                \
    { HEMRA_DRIVER_GUARD((app).OpenDevice(), 0) }                                              \
    __attribute__((visibility("default"))) int CloseDevice(void)                               \
    { HEMRA_DRIVER_GUARD((app).CloseDevice(), 1) }                                             \
    __attribute__((visibility("default"))) int IsOpen(void)                                    \
    { HEMRA_DRIVER_GUARD((app).IsOpen(), 0) }                                                  \
    __attribute__((visibility("default"))) void SetCallbackMsg(HWND window, UINT message)      \
    { try { (app).SetCallbackMsg(window, message); } catch (...) {} }                         \
    __attribute__((visibility("default"))) void DoConfig(HWND parent)                          \
    { try { (app).DoConfig(parent); } catch (...) {} }                                         \
    __attribute__((visibility("default"))) const char *GetDevDesc(void)                        \
    { HEMRA_DRIVER_GUARD((app).GetDevDesc(), "") }                                             \
    }

// GetType, for the modules that send plain values (WM_DEVICE_VALUE).
#define HEMRA_DRIVER_TYPE_EXPORT(app)                                                          \
    extern "C" {                                                                               \
    __attribute__((visibility("default"))) int GetType(void)                                   \
    { HEMRA_DRIVER_GUARD((app).GetType(), 0) }                                                 \
    }
