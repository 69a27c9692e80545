#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/tiff/info.h"

namespace test {

/// A file in memory with its directories parsed.
template <class Info = dng_info>
struct ParsedTiff {
  explicit ParsedTiff(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)), fStream(fBytes) {
    fInfo.Parse(fHost, fStream);
    fInfo.PostParse(fHost);
  }

  /// Without pixels. Takes the EXIF record out of fInfo.
  std::unique_ptr<dng_negative> MakeNegative() {
    auto negative = dng_negative::Make(fHost);
    negative->Parse(fHost, fStream, fInfo);
    negative->PostParse(fHost, fStream, fInfo);
    return negative;
  }

  std::vector<uint8_t> fBytes;
  dng_stream fStream;
  zv_host fHost;
  Info fInfo;
};

}  // namespace test
