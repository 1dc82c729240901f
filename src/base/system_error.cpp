// strerror_r in its thread-safe GNU form.
#include "base/system_error.hpp"

#include <cstring>

namespace tembrin {

std::string system_error_text(int error_number) {
  char buf[256];
  const char* text = strerror_r(error_number, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tembrin
