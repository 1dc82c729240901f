// The file-dialog interface's out-of-line destructor.
#include "lib/file_dialogs.hpp"

namespace tembrin {

FileDialogs::~FileDialogs() = default;

}  // namespace tembrin
