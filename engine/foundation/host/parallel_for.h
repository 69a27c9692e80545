#pragma once

// Loops that run on all of a host's threads. Each thread takes the next piece when it is free, the host's sniffer is
// polled between pieces, and the first failure is raised in the caller. `thread` is below the host's
// PerformAreaTaskThreads and is used by one thread at a time, so it can index buffers that are kept per thread.

#include <cstdint>
#include <functional>

#include "foundation/core/rect.h"

class dng_abort_sniffer;
class dng_host;

using zv_item_function = std::function<void(uint32_t item, uint32_t thread)>;

/// Items 0 to count - 1, begun in that order. Each should be worth a few microseconds or more.
void ParallelFor(dng_host& host, uint32_t count, const zv_item_function& function);
/// The same for code that has no host.
void ParallelFor(uint32_t threads, dng_abort_sniffer* sniffer, uint32_t count, const zv_item_function& function);

using zv_area_function = std::function<void(const dng_rect& piece, uint32_t thread)>;

/// Bands of whole rows, of about 64K pixels each. The bands depend on the area alone, not on the number of threads.
void ParallelForRows(dng_host& host, const dng_rect& area, const zv_area_function& function);
/// The pieces into which a grid cuts the area. `cell` is one cell of it, such as an image's RepeatingTile.
void ParallelForTiles(dng_host& host, const dng_rect& area, const dng_rect& cell, const zv_area_function& function);
