// A frame rate measured over windows of at least one second.
#pragma once

#include <cstdint>

#include "base/clock.hpp"

namespace tembrin {

class RateWindow {
 public:
  explicit RateWindow(Instant start) : since_(start) {}

  // Counts one frame sent at `now`. Once a second or more has passed since the window opened,
  // the rate becomes the frames counted over that time and a new window opens at `now`; until
  // then the previous window's rate stands (0 in the first).
  float count_frame(Instant now) {
    frames_ += 1;
    const auto elapsed = static_cast<float>(seconds_between(since_, now));
    if (elapsed >= 1.0f) {
      rate_ = static_cast<float>(frames_) / elapsed;
      frames_ = 0;
      since_ = now;
    }
    return rate_;
  }

 private:
  std::uint32_t frames_ = 0;
  Instant since_;
  float rate_ = 0;
};

}  // namespace tembrin
