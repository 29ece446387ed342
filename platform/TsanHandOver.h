#pragma once

// Hand-overs through Qt (posted events, queued calls) pass Qt's own locks, which
// ThreadSanitizer does not see in Debian's Qt: the sender releases the object it hands
// over, the receiver acquires it before touching it. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
inline void TsanRelease(const void *address) { __tsan_release(const_cast<void *>(address)); }
inline void TsanAcquire(const void *address) { __tsan_acquire(const_cast<void *>(address)); }
#else
inline void TsanRelease(const void *) {}
inline void TsanAcquire(const void *) {}
#endif
