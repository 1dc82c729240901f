// The tube tests: reading their tagged form, and the colour each gives an LED.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "records/show_records.hpp"
#include "records/tube_records.hpp"

namespace tembrin {

// A chase lights each tube for 1 / 1.5 s.
inline constexpr double kTubeTestStepsPerSecond = 1.5;

Result<TubeTestKind> tube_test_variant_from_str(std::string_view text);

// LED `led` of `led_count` on tube `tube` of `tube_count`, at `step` = floor(1.5 x seconds run).
Rgb tube_test_colour(const TubeTest& test, std::size_t tube, std::size_t led, std::size_t led_count,
                     std::size_t tube_count, std::uint64_t step);

}  // namespace tembrin
