#pragma once

#include <cstdint>
#include <span>

class dng_host;
class dng_preview_list;
class zv_negative;

inline constexpr uint32_t kRawPreviewSizes[] = {2048, 512, 256};

/// Appends reduced copies of the negative's camera colours, each followed by its transparency if there is any. `sizes`
/// are long sides; unless they fall strictly, within 128..8192, the usual ones are taken.
void BuildRawPreviews(dng_host& host, const zv_negative& negative, dng_preview_list& previews,
                      std::span<const uint32_t> sizes = kRawPreviewSizes);
