#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/core/point.h"
#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Olympus's ORF files. Null for any other file.
std::unique_ptr<zv_negative> ReadOlympus(zv_host& host, dng_stream& stream, zv_info& info);

/// The raw size a model writes, and the largest of its high-resolution mode where it has one.
struct zv_olympus_size {
  dng_point fExpected;
  std::optional<dng_point> fHighResolution;
};
zv_olympus_size OlympusRawSize(uint32_t code);

/// The white level of a model, from its valid bits and the first level of its maker note, where it is fixed.
std::optional<uint32_t> OlympusFixedWhite(uint32_t code, uint32_t validBits, uint32_t firstLevel);
