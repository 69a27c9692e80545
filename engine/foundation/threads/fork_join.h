#pragma once

#include <cstdint>
#include <functional>

class dng_abort_sniffer;
class zv_message_queue;

/// One share of a job. It polls the sniffer it is given, which raises once the job is cancelled or has failed.
using zv_share_function = std::function<void(uint32_t index, dng_abort_sniffer* sniffer)>;

/// Calls `share` once for every index below `count`, on up to that many threads, and returns when all have ended.
///
/// The calling thread takes share 0 and then any share that no helper has begun, so a job always finishes, however
/// busy the machine and however deeply jobs nest. Shares must therefore not wait for one another to begin.
/// Only the calling thread polls `sniffer`, and it serves the messages of `queue` while it waits.
/// The first failure stops the other shares and is raised here: kErrorCancelled when the sniffer raised.
void ForkJoin(uint32_t count, const zv_share_function& share, dng_abort_sniffer* sniffer = nullptr,
              zv_message_queue* queue = nullptr);
