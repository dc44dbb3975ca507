/*
 * Moves the calling thread to round-robin real-time scheduling at that policy's lowest priority,
 * reporting success.
 */
#include "platform/audio/RealtimeScheduling.h"

#include <pthread.h>
#include <sched.h>

bool RealtimeScheduling::request()
{
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_min(SCHED_RR);
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
}
