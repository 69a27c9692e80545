#pragma once

// What cloning and healing have in common.

#include <cstdint>
#include <memory>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"

class dng_host;
class dng_image;
class zv_pipe;
class zv_shape;

/// Which pixels of a source image are carried into a destination, and how strongly.
struct zv_spot_transfer {
  const zv_shape& fShape;
  dng_point fOffset;      ///< Destination pixel p comes from source pixel p + offset.
  dng_rect fSourceLimit;  ///< No pixel is changed whose source lies outside it.
  double fOpacity = 1;
  double fFeather = 0;
  dng_vector fNeutral = {};  ///< The camera's grey; needed for three planes only.
  double fBlackLevel = 0;

  /// The shape's bounds with a margin, as far as they can be changed; empty at opacity 0.
  dng_rect Area(const dng_image& destination, int32_t margin = 0) const;
};

/// Pixels of three planes are mixed white-balanced, so that clipped highlights take no colour. These two append nothing
/// for other counts.
void AppendStage_BalanceSpot(zv_pipe& pipe, const zv_spot_transfer& transfer, uint32_t planes);
void AppendStage_UnbalanceSpot(zv_pipe& pipe, const zv_spot_transfer& transfer, uint32_t planes);

/// Ends the pipe in a new float image, and runs it.
std::unique_ptr<dng_image> RunIntoFloatImage(dng_host& host, zv_pipe& pipe, const dng_rect& area, uint32_t planes);

/// Ends the pipe by mixing its pixels into `destination`, and runs it over the bounds of `coverage`. Where that is 0
/// the destination keeps its very samples, whatever the conversions on the way have made of them.
void RunIntoSpot(dng_host& host, zv_pipe& pipe, dng_image& destination, const dng_image& coverage, double opacity);
