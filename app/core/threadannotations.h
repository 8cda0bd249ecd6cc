#pragma once

// Happens-before marks for ThreadSanitizer at the program's own hand-overs
// between threads that go through Qt's queues (posted events, the global
// thread pool, blocking queued calls). Qt's library is not built with the
// sanitizer, so the locking inside those queues is invisible to it and the
// data handed over would be reported as raced. Everything here compiles to
// nothing in a normal build.
//
// The sending side releases on a channel (a fixed address both sides know)
// once everything handed over is written; the receiving side acquires on it
// before reading. Functions crossing a queue are wrapped with handedOver():
// the wrapper's last member releases, so the release happens after the
// function and its captures have been moved into Qt's own storage; its
// first member acquires before each move, and the call starts with the
// acquire.

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define INV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define INV_THREAD_SANITIZER 1
#endif
#endif

#ifdef INV_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace inv {

inline void handOverRelease([[maybe_unused]] const void *channel)
{
#ifdef INV_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(channel));
#endif
}

inline void handOverAcquire([[maybe_unused]] const void *channel)
{
#ifdef INV_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(channel));
#endif
}

// The channel of the functions of type F handed over: a fixed address, so
// that the receiving side reads nothing handed over before its acquire.
template<class F>
inline char kHandOverChannel = 0;

// Releases on the channel of F each time it is made, copied or moved, and
// acquires on it when destroyed (the sender may destroy the function after
// the receiver ran it: a blocking call).
template<class F>
struct HandOverMark
{
    HandOverMark() { release(); }
    HandOverMark(const HandOverMark &) { release(); }
    HandOverMark &operator=(const HandOverMark &)
    {
        release();
        return *this;
    }
    ~HandOverMark() { acquire(); }

    static void release() { handOverRelease(&kHandOverChannel<F>); }
    static void acquire() { handOverAcquire(&kHandOverChannel<F>); }
};

// Acquires on the channel of F each time it is copied or moved: the first
// member of a handed-over function, so that a receiver that moves the
// function out of Qt's storage before calling it (QtConcurrent does) reads
// it after its acquire.
template<class F>
struct AcquireMark
{
    AcquireMark() = default;
    AcquireMark(const AcquireMark &) { HandOverMark<F>::acquire(); }
    AcquireMark &operator=(const AcquireMark &)
    {
        HandOverMark<F>::acquire();
        return *this;
    }
};

// A function handed to another thread: acquires before it is moved or runs,
// releases after it was moved and after it ran (for a caller that waits for
// it).
template<class F>
struct HandedOver
{
    [[no_unique_address]] AcquireMark<F> before; // first: see above
    F function;
    [[no_unique_address]] HandOverMark<F> mark; // last: see above

    auto operator()()
    {
        HandOverMark<F>::acquire();
        struct ReleaseAtEnd
        {
            ~ReleaseAtEnd() { HandOverMark<F>::release(); }
        } releaseAtEnd;
        return function();
    }
};

template<class F>
HandedOver<F> handedOver(F function)
{
    return HandedOver<F>{{}, std::move(function), {}};
}

// QMetaObject::invokeMethod(receiver, function, type) with the hand-over
// marked both ways.
template<class F>
void invokeHandedOver(QObject *receiver, F function, Qt::ConnectionType type = Qt::QueuedConnection)
{
    QMetaObject::invokeMethod(receiver, handedOver(std::move(function)), type);
    if (type == Qt::BlockingQueuedConnection)
        HandOverMark<F>::acquire();
}

} // namespace inv
