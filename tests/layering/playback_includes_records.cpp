// Compiled with the playback layer's include root: the records are below it, so this compiles.
#include "records/show_records.hpp"
#include "playback/engine_state.hpp"
