#pragma once

// Happens-before marks for ThreadSanitizer at the program's own hand-overs
// between threads that go through Qt's queues (posted events, the global
// thread pool, blocking queued calls). Qt's library is not built with the
// sanitizer, so the locking inside those queues is invisible to it and the
// data handed over would be reported as raced. Everything here compiles to
// nothing in a normal build.
//
// The sending side releases on a channel (an address both sides know: the
// receiving object, the pool) once everything handed over is written; the
// receiving side acquires on it before reading. Functions crossing a queue
// are wrapped with handedOver(): the wrapper's mark is its last member, so
// the release happens after the function and its captures have been moved
// into Qt's own storage, and the call starts with the acquire.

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

// Releases on its channel each time it is made, copied or moved.
class HandOverMark
{
public:
    explicit HandOverMark([[maybe_unused]] const void *channel)
#ifdef INV_THREAD_SANITIZER
        : m_channel(channel)
#endif
    {
        release();
    }
    HandOverMark(const HandOverMark &other)
#ifdef INV_THREAD_SANITIZER
        : m_channel(other.m_channel)
#endif
    {
        (void)other;
        release();
    }
    HandOverMark &operator=(const HandOverMark &other)
    {
#ifdef INV_THREAD_SANITIZER
        m_channel = other.m_channel;
#endif
        (void)other;
        release();
        return *this;
    }

    void release() const
    {
#ifdef INV_THREAD_SANITIZER
        handOverRelease(m_channel);
#endif
    }
    void acquire() const
    {
#ifdef INV_THREAD_SANITIZER
        handOverAcquire(m_channel);
#endif
    }

private:
#ifdef INV_THREAD_SANITIZER
    const void *m_channel;
#endif
};

// A function handed to another thread: acquires on its channel before it
// runs, releases after (for a caller that waits for it).
template<class F>
struct HandedOver
{
    F function;
    [[no_unique_address]] HandOverMark mark; // last: see above

    auto operator()()
    {
        mark.acquire();
        struct ReleaseAtEnd
        {
            const HandOverMark &mark;
            ~ReleaseAtEnd() { mark.release(); }
        } releaseAtEnd{mark};
        return function();
    }
};

template<class F>
HandedOver<F> handedOver(const void *channel, F function)
{
    return HandedOver<F>{std::move(function), HandOverMark(channel)};
}

// QMetaObject::invokeMethod(receiver, function, type) with the hand-over
// marked on `receiver`, both ways for a blocking call.
template<class F>
void invokeHandedOver(QObject *receiver, F function, Qt::ConnectionType type = Qt::QueuedConnection)
{
    QMetaObject::invokeMethod(receiver, handedOver(receiver, std::move(function)), type);
    if (type == Qt::BlockingQueuedConnection)
        handOverAcquire(receiver);
}

} // namespace inv
