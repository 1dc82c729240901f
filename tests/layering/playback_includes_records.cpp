// Compiled with the playback layer's include root: the records are below it, so this compiles.
#include "playback/engine_state.hpp"
#include "records/show_records.hpp"
