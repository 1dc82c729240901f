// Counting a show file's fixtures, scenes and executors in one pass over its text.
#pragma once

#include <optional>
#include <string_view>

#include "showfile/show_file_state.hpp"

namespace tembrin {

// The counts `show_counts` gives for the document of `text` when read_json_file would read it
// and `is_show_document` holds; none otherwise. Builds no document: the backup list reads every
// copy on each call.
std::optional<ShowCounts> scan_show_counts(std::string_view text);

}  // namespace tembrin
