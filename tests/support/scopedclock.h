#pragma once

// The application clock set to a fixed UTC instant for the life of the
// object, then given back to the system clock, whatever the test did.

#include "core/formatting.h"

#include <QDateTime>

namespace invtest {

class ScopedClock
{
public:
    explicit ScopedClock(QDateTime utc) { set(std::move(utc)); }
    ScopedClock(QDate date, QTime time) { set(QDateTime(date, time, Qt::UTC)); }
    ~ScopedClock() { inv::setAppClock({}); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

    // Moves the clock to another instant.
    void set(QDateTime utc)
    {
        inv::setAppClock([utc] { return utc; });
    }
};

} // namespace invtest
