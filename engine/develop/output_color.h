#pragma once

#include <cstdint>

#include "color/rendering_intent.h"
#include "foundation/color/output_space.h"

class zv_negative;
class zv_pipe;
struct zv_params;

uint32_t PlanesOf(const zv_output_color_space& space);

/// The space of the delivered pixels: the view's, or else the one that the settings ask for.
zv_output_color_space DeliveredColorSpace(const zv_negative& negative, const zv_params& params);

/// Takes the end of a pipe from the working space, by way of the space that the settings ask for, to the delivered one.
/// It keeps track of the space that the pixels are in, so that other stages can come between its steps.
class zv_output_color {
 public:
  zv_output_color(zv_pipe& pipe, const zv_negative& negative, const zv_params& params);

  uint32_t Planes() const { return PlanesOf(fCurrent); }

  /// Shows what clips in the space of the settings, if the view asks for that.
  void AppendClippingDisplay();
  /// Shows the picture as the printer of the settings' space would give it, if the view asks for that and shows no
  /// clipping. The pixels stay in the working space.
  void AppendSoftProof();
  /// Leaves a space in which a background cannot be mixed in.
  void AppendReturnToRGB();
  void AppendDelivery();

 private:
  void AppendOverlays(double shadowLevel, double highlightLevel);
  void EnterPictureSpace();
  void ConvertTo(const zv_output_color_space& space, bool encode);
  void ConvertWithProfiles(const zv_output_color_space& space, RenderingIntent intent);

  zv_pipe& fPipe;
  const zv_params& fParams;
  zv_output_color_space fPictureSpace;
  zv_output_color_space fDeliveredSpace;
  /// A built-in RGB or grey space is linear until delivery.
  zv_output_color_space fCurrent{ColorSpaceCode::kProPhotoLinear};
  /// The picture has been limited to the gamut of its space.
  bool fEntered = false;
  bool fShowsClipping = false;
};
