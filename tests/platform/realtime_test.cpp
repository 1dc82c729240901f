// Only TEMBRIN_NO_RT=1 turns real-time scheduling off.
#include "platform/realtime.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

TEST(RealtimeWanted, OnlyTheValueOneTurnsItOff) {
  struct Case {
    const char* no_rt;
    bool want;
  };
  // The null pointer stands for an unset variable. "11" and "1 " begin with the right character
  // but still leave real-time on, so the whole value must match, without trimming.
  const Case cases[] = {{nullptr, true}, {"1", false}, {"0", true},
                        {"", true},      {"11", true}, {"1 ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_rt ? c.no_rt : "(unset)");
    EXPECT_EQ(realtime_wanted(c.no_rt), c.want);
  }
}

}  // namespace
}  // namespace tembrin
