// Real-time scheduling for a thread whose ticks must start on time while the machine is busy.
#pragma once

namespace tembrin {

// SCHED_FIFO's lowest priorities: above every normal thread, below the system's own.
inline constexpr int kOutputRealtimePriority = 1;

// False when TEMBRIN_NO_RT is "1" (the value of the variable, null when unset).
bool realtime_wanted(const char* no_rt);
// The same for this process's environment.
bool realtime_wanted();

// SCHED_FIFO at `priority` for the calling thread; true when the system granted it (an
// RLIMIT_RTPRIO or the capability allows it), otherwise the thread keeps its scheduling.
bool enter_realtime_scheduling(int priority);
// Back to normal scheduling for the calling thread.
void leave_realtime_scheduling();

}  // namespace tembrin
