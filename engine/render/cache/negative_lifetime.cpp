#include "negative/engine_negative.h"
#include "render/cache/result_cache.h"

// The results are keyed by the negative's unique id, so nothing could ever ask for its own again.
zv_negative::~zv_negative() { PurgeStageResultCache(); }
