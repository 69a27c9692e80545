#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/host/area_task.h"

class dng_host;

/// Cuts a range of integers into one run for each thread. Where the cost of the items varies, ParallelFor
/// (parallel_for.h) keeps the threads busier.
class zv_range_parallel_task : public dng_area_task {
 public:
  zv_range_parallel_task(dng_host& host, int32_t begin, int32_t end, std::string_view name = "zv_range_parallel_task");

  void Run();

 protected:
  virtual uint32_t ThreadCount() const;
  /// The shortest run worth a thread.
  virtual int32_t MinGrain() const { return 1; }
  virtual void StartRange(uint32_t /*threadCount*/, dng_point /*tileSize*/, dng_memory_allocator& /*allocator*/,
                          dng_abort_sniffer* /*sniffer*/) {}
  /// Called once for each thread index; the last runs may be empty.
  virtual void ProcessRange(uint32_t threadIndex, int32_t begin, int32_t end, dng_abort_sniffer* sniffer) = 0;

  dng_host& fHost;

 private:
  void Start(uint32_t threadCount, dng_point tileSize, dng_memory_allocator& allocator,
             dng_abort_sniffer* sniffer) final;
  void Process(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) final;

  int32_t fBegin;
  int32_t fEnd;
  std::vector<int32_t> fBounds;
};

struct zv_range_options {
  int32_t begin = 0;
  int32_t end = 0;
  int32_t minGrain = 1;
  uint32_t threadCount = 0;  ///< 0 for as many as the host has.
};

using zv_range_function = std::function<void(uint32_t threadIndex, int32_t begin, int32_t end, dng_abort_sniffer*)>;

void RunRangeParallel(dng_host& host, const zv_range_options& range, std::string_view name,
                      const zv_range_function& function);
