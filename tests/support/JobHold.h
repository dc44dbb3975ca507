#pragma once

#include "common/BackgroundJob.h"

namespace test {

// Every job that reaches the point in this scope (0: where it reports its start; above 0: a
// progress) waits there on its own thread until release(), its cancel or the end of the scope.
class JobsHeldAt {
public:
    explicit JobsHeldAt(float point) { BackgroundJob::holdAt(point); }
    ~JobsHeldAt() { release(); }
    JobsHeldAt(const JobsHeldAt &) = delete;
    JobsHeldAt &operator=(const JobsHeldAt &) = delete;
    void release() { BackgroundJob::holdAt(std::nullopt); }
};

} // namespace test
