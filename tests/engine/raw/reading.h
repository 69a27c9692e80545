#pragma once

// Reading the tests' raw files with one reader, and the values that a maker note would have given.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "raw/file_info.h"

namespace test {

using RawReader = std::unique_ptr<zv_negative> (*)(zv_host&, dng_stream&, zv_info&);

struct RawRead {
  std::unique_ptr<zv_negative> fNegative;
  std::vector<uint16_t> fSamples;  ///< Of plane 0 of the stage-1 image, row by row.
};

/// Parses the file, lets `prepare` set what the maker note and the camera's name would, and reads it.
RawRead ReadRaw(const std::vector<uint8_t>& file, RawReader reader, const std::function<void(zv_info&)>& prepare,
                zv_host* host = nullptr);

/// The record's values, for `prepare`.
zv_shared& SharedOf(zv_info& info);

}  // namespace test
