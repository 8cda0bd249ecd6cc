#pragma once

// Holds the database worker: every job issued while a hold is in force
// waits for its release, so that a screen test can act while an answer is
// still pending. Released when destroyed at the latest.

#include "data/databaseworker.h"

#include <latch>
#include <memory>

namespace invtest {

class WorkerHold
{
public:
    WorkerHold()
    {
        inv::DatabaseWorker::instance().enqueue(
            [gate = m_gate](inv::Connection *, const inv::DbFailure *) { gate->wait(); });
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate->count_down();
        }
    }

private:
    std::shared_ptr<std::latch> m_gate = std::make_shared<std::latch>(1);
    bool m_released = false;
};

} // namespace invtest
