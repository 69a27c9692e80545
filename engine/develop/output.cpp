/*
 * Appends the last stages of a render, from the developed picture to the samples that are
 * delivered. Each call adds to the end of the pipe, so the order of the calls in Output::Append is
 * the order in which pixels are processed. Sizes change in up to three places: the render
 * transform, a reduction after sharpening, and an enlargement that normally comes last to spare
 * the other stages work. HandFinalCurveToSink is a separate step on a pipe, which lets the sink do
 * the work of a closing table.
 */
#include "develop/output.h"

#include "develop/output_color.h"
#include "geometry/valid_area/alpha_stage.h"
#include "geometry/valid_area/background_stages.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/resample/affine.h"
#include "render/resample/zoom.h"
#include "render/stages/lab.h"
#include "render/stages/nonlinear.h"
#include "render/stages/solid_frame.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/frames/frame_stage.h"
#include "stages/sharpen/output_sharpen.h"

namespace {

class Output {
 public:
  explicit Output(const zv_render_pipe_context& context) : fContext(context) {}

  void Append(const dng_rect& sourceArea, bool visualizing) {
    AppendResampling(fLevel.fRenderTransform, sourceArea);
    if (!visualizing) AppendStage_OutputSharpen(fPipe, fLevel.fOutputSharpen);
    AppendResampling(fLevel.fReduceTransform, dng_rect(fLevel.fOutputSize));
    // Frames are drawn at the size the picture has at this point. With an enlargement pending that
    // is the output size, and the zoom scales them along with the picture.
    const dng_point size = fEnlarges ? fLevel.fOutputSize : fLevel.fFinalSize;
    AppendStage_SolidFrame(fPipe, dng_rect(size), dng_vector_3(kSurround, kSurround, kSurround));
    AppendFrameStages(fContext, size, fLevel.fCropApplied);

    if (!visualizing) fColor.AppendClippingDisplay();
    fColor.AppendSoftProof();
    AppendBackground();
    fColor.AppendDelivery();
    AppendAlpha();
    // After the alpha, so that the plane count includes it.
    if (DeliveredColorSpace(fContext.fNegative, fContext.fParams).SpaceCode() == ColorSpaceCode::kLab) {
      AppendStage_FixLabEncoding(fPipe, Planes(), {fContext.fParams.fOutputDepth == 8, fView.fLabRanges});
    }
    AppendEnlargement();
  }

 private:
  /// What a caller gets who runs an area beyond the output.
  static constexpr double kSurround = 0.25;
  // An eighth of the 16-bit range: 8192 / 65535 is about 0.125.
  static constexpr uint16_t kDarkLevel = 0x2000;
  static constexpr uint16_t kWhiteLevel = 0xFFFF;

  // Asked of the last stage at each call, so it takes in an alpha plane appended in the meantime.
  // The pipe must already have a stage.
  uint32_t Planes() const { return fPipe.LastStage()->fPlanes; }

  void AppendResampling(const dng_matrix& transform, const dng_rect& area) {
    if (transform.IsIdentity()) return;
    const bool encode = fView.fLinearResampling && NeedsAffineResampling(transform);
    const zv_nonlinear_options encoding{fContext.fNegative.IsStage3Float() ? TableRange::kOverRange
                                                                           : TableRange::kUnit};
    // Linear samples are resampled in a nonlinear encoding and then decoded. Both conversions need
    // the same options, or the second would not undo the first. A transform that needs no affine
    // resampling is spared the round trip.
    if (encode) AppendStage_LinearToNonlinear(fPipe, 3, encoding);
    AppendStage_Affine(fPipe, transform, area, 3);
    if (encode) AppendStage_NonlinearToLinear(fPipe, 3, encoding);
  }

  bool AppendAlphaPlane(bool force) {
    return AppendStage_TransparencyAlpha(fContext, fLevel.fOutputSize, fLevel.fFinalSize, fColor.Planes(),
                                         {.fForce = force});
  }

  void AppendBackground() {
    using enum TransparencyMode;
    const TransparencyMode mode = fView.fTransparencyMode;
    if (mode == kIgnore || fView.WantsAlpha()) return;
    fColor.AppendReturnToRGB();
    // Without force, no plane is added when there is nothing for it to show, and then no
    // background is needed either.
    if (!AppendAlphaPlane(false)) return;

    if (mode == kCheckerboard) {
      // The squares keep their size at any magnification.
      AppendEnlargement();
      AppendStage_Checkerboard(fPipe, fColor.Planes(), fView.fCheckerboardCellShift, fView.fCheckerboardOrigin);
    } else {
      AppendStage_SolidMatte(fPipe, fColor.Planes(),
                             {.fLevel = mode == kDarkMatte ? kDarkLevel : kWhiteLevel,
                              .fOnlyTransparent = mode == kWhiteWhereTransparent,
                              .fNonlinear = mode == kWhiteMatte});
    }
  }

  void AppendAlpha() {
    if (!fView.WantsAlpha()) return;
    // Forced, because a caller who wants alpha expects the plane even for an opaque picture.
    AppendAlphaPlane(true);
    if (fView.fTransparencyMode == TransparencyMode::kPremultipliedAlpha) {
      AppendStage_SolidMatte(fPipe, fColor.Planes(), {.fKeepAlpha = true});
    }
  }

  void AppendEnlargement() {
    // The checkerboard may have brought the enlargement forward; clearing the flag below turns the
    // closing call in Append into a no-op.
    if (!fEnlarges) return;
    const dng_matrix& zoom = fLevel.fEnlargeTransform;
    // Only the diagonal is read, which is enough because SetTransforms builds this matrix from two
    // scales.
    AppendStage_Zoom(fPipe, {zoom[0][0], zoom[1][1]}, dng_rect(fLevel.fOutputSize), Planes());
    fEnlarges = false;
  }

  // The order of the members matters: the references below are initialised from fContext, and
  // fColor from fPipe. The context has to outlive this object.
  const zv_render_pipe_context& fContext;
  zv_pipe& fPipe = fContext.fPipe;
  const zv_level_geometry& fLevel = fContext.fLevel;
  const zv_view_options& fView = fContext.fParams.fView;
  zv_output_color fColor{fPipe, fContext.fNegative, fContext.fParams};
  /// Until the enlargement has been appended.
  bool fEnlarges = !fLevel.fEnlargeTransform.IsIdentity();
};

}  // namespace

void AppendOutputStages(const zv_render_pipe_context& context, const dng_rect& sourceArea, bool visualizing) {
  Output(context).Append(sourceArea, visualizing);
}

void HandFinalCurveToSink(zv_pipe& pipe, zv_pipe_stage& sink, BufferType type) {
  auto* const curveSink = dynamic_cast<zv_curve_sink*>(&sink);
  if (!curveSink) return;
  // Clears a curve left from earlier use, so that each early return leaves the sink without one.
  curveSink->TakeCurve(nullptr);
  // Float samples would be interpolated by the curve before they become levels, which the sink cannot do.
  const auto* const curve = dynamic_cast<const zv_stage_1d_table*>(pipe.LastStage());
  // A sink of no planes of its own writes those of the buffer.
  if (type != BufferType::k16 || !curve || (sink.fPlanes != 0 && curve->fPlanes != sink.fPlanes)) return;
  // The stage leaves the pipe only once the sink has accepted the levels. Otherwise the curve
  // would be applied twice, or not at all.
  auto levels = curve->PlainLevels16();
  if (levels && curveSink->TakeCurve(std::move(levels))) pipe.TakeLastStage();
}
