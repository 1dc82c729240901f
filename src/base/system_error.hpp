// The system's own error text, as shown wherever the operating system refused something.
#pragma once

#include <string>

namespace tembrin {

// "No such file or directory (os error 2)"
std::string system_error_text(int error_number);

}  // namespace tembrin
