// Compiled with the playback layer's include root: the application is above it, so this must fail.
#include "app/app_state.hpp"
