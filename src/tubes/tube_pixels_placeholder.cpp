// Stand-in for the tube pixel renderer until the LED-tube mapping lands: no pixels at all.
#include "tubes/tube_pixels.hpp"

namespace tembrin {

std::vector<std::uint8_t> render_tube_pixels(const EngineState&) {
  return {};
}

}  // namespace tembrin
