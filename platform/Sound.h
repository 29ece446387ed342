#pragma once

// The speaker: a tone of a frequency (Hz) for a duration (ms), returning once it has
// sounded. The installed one is used from any thread; without one, beeps are dropped.
// Tests install a recording one.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void beep(int frequency, int ms) = 0;

    static Sound &instance();
    // Replaces the sound for the whole program; nullptr restores the silent one.
    static void setInstance(Sound *sound);
};

// Installs a sound for the lifetime of the scope.
class SoundOverride
{
public:
    explicit SoundOverride(Sound &sound) { Sound::setInstance(&sound); }
    ~SoundOverride() { Sound::setInstance(nullptr); }
    SoundOverride(const SoundOverride &) = delete;
    SoundOverride &operator=(const SoundOverride &) = delete;
};

inline void Beep(int frequency, int ms) { Sound::instance().beep(frequency, ms); }
