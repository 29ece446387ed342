#pragma once

// Hand-overs through Qt (posted events, queued calls) pass Qt's own locks, which
// ThreadSanitizer does not see in Debian's Qt: the sender releases the object it hands
// over, the receiver acquires it before touching it. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
extern "C" void __tsan_ignore_thread_begin(void);
extern "C" void __tsan_ignore_thread_end(void);
inline void TsanRelease(const void *address) { __tsan_release(const_cast<void *>(address)); }
inline void TsanAcquire(const void *address) { __tsan_acquire(const_cast<void *>(address)); }
#else
inline void TsanRelease(const void *) {}
inline void TsanAcquire(const void *) {}
#endif

// For the length of a call into Qt whose memory is Qt's own and guarded by Qt's locks
// (postEvent growing the target thread's event list), the checker skips this thread's
// memory accesses. Hand anything of ours over with TsanRelease before.
class TsanQtInternals
{
public:
#if defined(__SANITIZE_THREAD__)
    TsanQtInternals() { __tsan_ignore_thread_begin(); }
    ~TsanQtInternals() { __tsan_ignore_thread_end(); }
#else
    TsanQtInternals() {}
    ~TsanQtInternals() {}
#endif
    TsanQtInternals(const TsanQtInternals &) = delete;
    TsanQtInternals &operator=(const TsanQtInternals &) = delete;
};
