#include "negative/engine_negative.h"
#include "render/cache/result_cache.h"

// The pictures still open seldom share a closed one's results, which would only crowd out their own; a file opened
// again renders afresh.
zv_negative::~zv_negative() { PurgeStageResultCache(); }
