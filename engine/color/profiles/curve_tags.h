#pragma once

#include "color/profiles/profile.h"
#include "color/steps/table_step.h"

/// Reads a "curv" or "para" element, leaving the stream just behind it.
ICCTableStep ReadCurveStep(HuxStream& stream, uint32_t channel, ICCCurveOptions options);

/// The curves of these tags, for channels 0, 1 and so on.
std::vector<ICCTableStep> ReadCurveTags(const HuxProfile& profile, std::span<const uint32_t> signatures,
                                        ICCCurveOptions options);

/// The samples of a table, of one or two bytes each, as 0..65535.
std::vector<uint16_t> ReadTableSamples(HuxStream& stream, uint32_t count, uint32_t sampleBytes);
