/*
 * Keeps an unowned atomic pointer to the installed sound, falling back to a silent one when it is
 * null.
 */
#include "platform/Sound.h"

#include <atomic>

namespace {

class SilentSound : public Sound
{
public:
    void beep(int, int) override {}
};

std::atomic<Sound *> g_sound{nullptr};

} // namespace

Sound &Sound::instance()
{
    static SilentSound silent;
    // Loaded once, since setInstance may change the pointer between test and return.
    Sound *sound = g_sound.load();
    return sound ? *sound : silent;
}

void Sound::setInstance(Sound *sound)
{
    g_sound = sound;
}
