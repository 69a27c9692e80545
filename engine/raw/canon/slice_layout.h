#pragma once

#include <cstdint>

/// How a camera's encoder ordered the samples of its picture. The encoder writes every row of the leftmost slice,
/// then every row of the next; the last slice takes the rest of the width. Small raws may also interleave blocks in
/// pairs of halves, or split each slice into sub-stripes that alternate between even and odd rows.
struct CanonSliceLayout {
  uint32_t fSliceWidth = 0;  ///< In pixels.
  uint32_t fSliceCount = 0;  ///< Full slices; the last one is narrower.
  uint32_t fInterleave = 0;  ///< The size of half a group of interleaved blocks; 0 for none.
  bool fSubStripes = false;
  uint32_t fSubStripeCount = 0;
  uint32_t fSubStripePeriod = 0;  ///< Of the row-pair pattern.
};
