#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/core/rect.h"
#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Samsung's SRW files. Null for any other file, and for the Pentax-built models, which are read as Pentax files.
std::unique_ptr<zv_negative> ReadSamsung(zv_host& host, dng_stream& stream, zv_info& info);

/// The change of baseline exposure, in stops, that a model's range expansion brings at an ISO; none for the models
/// that take a fixed stop instead.
std::optional<double> SamsungRangeExposure(uint32_t code, uint32_t iso);
