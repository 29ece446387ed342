#pragma once

#include <memory>
#include <optional>

// The keyboard's lock keys as its indicators show them.
struct LockKeyState
{
    bool caps = false;
    bool num = false;
    bool scroll = false;

    bool operator==(const LockKeyState &) const = default;
};

// Where the status bar reads the lock keys from; tests put a stand-in in its place.
class LockKeySource
{
public:
    virtual ~LockKeySource() = default;
    // The current state; nullopt when it cannot be read.
    virtual std::optional<LockKeyState> Read() = 0;
};

// The desktop's source: on X11 the keyboard extension's named indicators ("Caps Lock",
// "Num Lock", "Scroll Lock"); null elsewhere, where no portable source exists.
std::unique_ptr<LockKeySource> MakeDesktopLockKeySource();
