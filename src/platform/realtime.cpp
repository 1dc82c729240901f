// SCHED_FIFO through pthreads.
#include "platform/realtime.hpp"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <string_view>

namespace tembrin {

// Switches the calling thread between SCHED_FIFO and normal scheduling, with an environment
// variable as opt-out. Only the exact text "1" opts out; an empty value or "0" does not.
bool realtime_wanted(const char* no_rt) {
  return no_rt == nullptr || std::string_view(no_rt) != "1";
}

bool realtime_wanted() {
  return realtime_wanted(std::getenv("TEMBRIN_NO_RT"));
}

bool enter_realtime_scheduling(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0;
}

void leave_realtime_scheduling() {
  // SCHED_OTHER accepts only priority 0, which the zeroed struct supplies.
  sched_param param{};
  (void)::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &param);
}

}  // namespace tembrin
