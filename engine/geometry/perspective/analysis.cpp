/*
 * Finds the perspective correction of a picture and stores one matrix per correction mode.
 * TrulineAnalyze renders a small gray picture, gathers what is known of the focal length and
 * centre, and passes both to SolveTruline, which runs the solver for rotations and turns them into
 * matrices through BuildTrulineTransform and FitTrulineTransform. EnsureTrulineTransforms is the
 * guarded entry: it takes transforms from the parameters, then from the negative's cache, and
 * analyses only when both lack them. The matrices act on homogeneous points of the unit square, x
 * before y, while point objects are built v first.
 */
#include "geometry/perspective/analysis.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/core/errors.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/match_key.h"
#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/solver.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/color_space.h"
#include "settings/params.h"

namespace {

using trla::Vec3;

constexpr uint32_t kAnalysisSide = 1024;
/// Below this focal length, in millimetres of 35 mm film, a result is not believed.
constexpr double kShortestFocal = 4;
constexpr double kAssumedFocal = 35;
/// With a shorter lens than this, the principal point of a known focal length is estimated all the same.
constexpr double kLongLens = 50;
constexpr double kLargestKnownCentre = 4;
const double kFilmDiagonal = std::hypot(24.0, 36.0);
constexpr int kStoredDecimals = 9;
/// A homogeneous term at or below this puts a point on or behind the horizon.
constexpr double kLeastDepth = 0.001;

/// The picture's white point, D50, for an analysis that must not depend on the white balance.
constexpr dng_xy_coord kAnalysisWhite{0.3457, 0.3585};

dng_matrix Translation(double dx, double dy) { return dng_matrix_3by3(1, 0, dx, 0, 1, dy, 0, 0, 1); }
dng_matrix Scaling(double s) { return dng_matrix_3by3(s, 0, 0, 0, s, 0, 0, 0, 1); }

// The caller must have ruled out z = 0. Row 1 gives v and row 0 gives h, matching the point's
// order.
dng_point_real64 Map(const dng_matrix& h, double x, double y) {
  const double z = h[2][0] * x + h[2][1] * y + h[2][2];
  return {(h[1][0] * x + h[1][1] * y + h[1][2]) / z, (h[0][0] * x + h[0][1] * y + h[0][2]) / z};
}

dng_matrix ToDng(const trla::Mat3& m) {
  return dng_matrix_3by3(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
}
bool IsThreeByThree(const dng_matrix& m) { return m.Rows() == 3 && m.Cols() == 3; }
bool IsExactIdentity(const dng_matrix& m) { return !IsThreeByThree(m) || m == dng_matrix::Identity(3); }

/// Whether a line of an image edge crosses the border of the unit square.
bool EdgeCrossesFrame(dng_point_real64 p, dng_point_real64 q) {
  // The four tests find where the endless line through p and q meets x = 0, y = 0, x = 1 and y =
  // 1. From x 0, y -0.1 to x 1, y 0.1 it meets y = 0 at x = 0.5, so it crosses. kFlat skips the
  // division for a line parallel to the side.
  constexpr double kFlat = 1e-8;
  const double dx = q.h - p.h, dy = q.v - p.v;
  const auto inside = [](double t) { return t > 0 && t < 1; };
  if (std::abs(dx) >= kFlat && inside((dx * p.v - dy * p.h) / dx)) return true;
  if (std::abs(dy) >= kFlat && inside((dy * p.h - dx * p.v) / dy)) return true;
  if (std::abs(dx) >= kFlat && inside((dx * p.v - dy * p.h + dy) / dx)) return true;
  if (std::abs(dy) >= kFlat && inside((dy * p.h - dx * p.v + dx) / dy)) return true;
  return false;
}

bool FrameCrossed(const dng_matrix& h, double zoom) {
  const dng_matrix m = Translation(0.5, 0.5) * Scaling(zoom) * h;
  const dng_point_real64 c0 = Map(m, 0, 0), c1 = Map(m, 1, 0), c2 = Map(m, 0, 1), c3 = Map(m, 1, 1);
  return EdgeCrossesFrame(c0, c1) || EdgeCrossesFrame(c0, c2) || EdgeCrossesFrame(c2, c3) || EdgeCrossesFrame(c1, c3);
}

bool CornerMapsBadly(const dng_matrix& h) {
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
    // Written as a negated comparison so that NaN counts as bad too.
    if (!(h[2][0] * x + h[2][1] * y + h[2][2] > kLeastDepth)) return true;
  }
  return false;
}

/// Each element as the stored text will read it back, the row keeping its total.
void RoundRows(dng_matrix& m) {
  for (uint32_t r = 0; r < m.Rows(); ++r) {
    // Carries each element's rounding error into the next. A row starting 1.0000000004,
    // 0.0000000004 is stored as 1 and then 0.000000001, because the carried 0.0000000004 lifts the
    // second to 0.0000000008.
    double sum = 0;
    for (uint32_t c = 0; c < m.Cols(); ++c) {
      sum += m[r][c];
      char text[64];
      const auto printed = std::to_chars(text, text + sizeof text, sum, std::chars_format::fixed, kStoredDecimals);
      double value = sum;
      if (printed.ec == std::errc()) std::from_chars(text, printed.ptr, value);
      m[r][c] = value;
      sum -= value;
    }
  }
}

trla::Mat3 AxisRotation(int32_t axis, double degrees) {
  return trla::RotationFromAngles(axis == 0 ? degrees : 0, axis == 1 ? degrees : 0, axis == 2 ? degrees : 0);
}

/// The crop factor of the picture's sensor against 35 mm film; 0 when it is not known.
double SensorFormatFactor(const zv_negative& negative) {
  if (negative.GetExif() == nullptr || !negative.HasFocalLength()) return 0;
  return zv_lens_profile_match_key(negative).fSensorFormatFactor;
}

// Besides returning what may be held fixed, this writes the EXIF focal length into p. The centre
// is decided first because a short EXIF lens withdraws it: 24 mm at factor 1.5 is 36, below 50, so
// the centre is estimated, while 50 mm becomes 75 and leaves it known.
zv_truline_knowledge WhatIsKnown(const zv_negative& negative, zv_truline_params& p) {
  zv_truline_knowledge known;
  const bool raw = negative.IsRawOrHEIF();
  const bool centreInRange =
      std::abs(p.fCenter.h) <= kLargestKnownCentre && std::abs(p.fCenter.v) <= kLargestKnownCentre;
  switch (p.fCenterMode) {
    case TrulineSource::kAutomatic: known.fCentre = raw && centreInRange; break;
    case TrulineSource::kStored: known.fCentre = centreInRange; break;
    default: break;
  }
  const auto fromExif = [&] {
    const double factor = SensorFormatFactor(negative);
    if (!(factor > 0)) return;
    known.fFocal = true;
    p.fFocalLength = negative.FocalLength().As_real64() * factor;
    if (p.fFocalLength < kLongLens) known.fCentre = false;
  };
  switch (p.fFocalMode) {
    case TrulineSource::kAutomatic:
      if (raw) fromExif();
      break;
    case TrulineSource::kExif: fromExif(); break;
    case TrulineSource::kStored: known.fFocal = p.fFocalLength >= kShortestFocal; break;
    default: break;
  }
  return known;
}

}  // namespace

zv_truline_data::zv_truline_data() { threads = EngineThreadCount(); }

// Steps a multiplicative generator modulo 2^31 - 1 without 64-bit products. For a state below the
// modulus, the true difference lies between -kModulus and kModulus, so the wrapped 32-bit result
// is exact once read as signed. For s = 127773, k is 1, the difference is -2836, and adding the
// modulus gives 2147480811. A state of 0 would stay 0, and a call with n = 0 still advances the
// state.
uint64_t zv_truline_data::RandomIndex(uint64_t n) {
  constexpr uint32_t kMultiplier = 16807, kModulus = 2147483647, kQuotient = 127773;
  const uint32_t s = fRandomState;
  const uint32_t k = s / kQuotient;
  auto t = int32_t(s * kMultiplier - k * kModulus);
  if (t < 0) t += int32_t(kModulus);
  fRandomState = uint32_t(t);
  return n == 0 ? 0 : uint64_t(uint32_t(t)) % n;
}

void FitTrulineTransform(dng_matrix& h, uint32_t mode) {
  std::array<double, 4> xs, ys;
  const std::array<std::pair<double, double>, 4> corners{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  for (size_t i = 0; i < 4; ++i) {
    const dng_point_real64 p = Map(h, corners[i].first, corners[i].second);
    xs[i] = p.h, ys[i] = p.v;
  }
  std::ranges::sort(xs);
  std::ranges::sort(ys);
  const dng_point_real64 middle = Map(h, 0.5, 0.5);
  constexpr double kFarthest = 0.35;
  // The outermost corners weigh little, so one flung far out cannot drag the centre: 0, 0, 1 and 5
  // give 0.7 where the plain mean is 1.5.
  const double mx = 0.05 * xs[0] + 0.45 * xs[1] + 0.45 * xs[2] + 0.05 * xs[3];
  const double my = 0.05 * ys[0] + 0.45 * ys[1] + 0.45 * ys[2] + 0.05 * ys[3];
  const double tx = middle.h + std::max(std::min(mx - middle.h, kFarthest), -kFarthest);
  const double ty = middle.v + std::max(std::min(my - middle.v, kFarthest), -kFarthest);
  // The two shifts together move (tx, ty) to the origin, so the scalings below work about the
  // frame's centre; the last line of the function moves it back to 0.5.
  h = Translation(-0.5, -0.5) * Translation(0.5 - tx, 0.5 - ty) * h;

  double s = 1;
  if (mode != kTrulineLevel) {
    // The scale that brings a coordinate to the frame's side at 0.5. A corner at (0.4, 0.25) takes
    // min(1.25, 2) = 1.25, which puts it at (0.5, 0.3125), and the largest such scale over the
    // corners is applied.
    const auto g = [](double c) { return c == 0 ? 1 : 0.5 / std::abs(c); };
    s = 0;
    for (const auto& [x, y] : corners) {
      const dng_point_real64 p = Map(h, x, y);
      s = std::max(s, std::min(g(p.h), g(p.v)));
    }
  }
  h = Scaling(s) * h;

  if (!FrameCrossed(h, 1.1)) {
    // hi holds a zoom already tested clear of the frame, so it and not mid is applied. About 13
    // halvings bring the gap under 0.00001. When even 1.1 leaves an edge crossing, the scale is
    // left alone.
    double hi = 1.1, lo = 1.0, mid = 1.05;
    for (int32_t step = 0; step < 20 && !(std::abs(hi - mid) < 1e-5); ++step) {
      (FrameCrossed(h, mid) ? lo : hi) = mid;
      mid = (hi + lo) / 2;
    }
    h = Scaling(hi) * h;
  }
  h = Translation(0.5, 0.5) * h;
}

dng_matrix BuildTrulineTransform(uint32_t mode, double focal, double aspect, double focalAspect,
                                 dng_orientation orientation, const Vec3& rotationA, const Vec3& rotationB,
                                 dng_point_real64 centre) {
  if (mode == kTrulineOff) return dng_matrix::Identity(3);
  // The focal length is of the film's diagonal, which the picture's diagonal stands for whatever its shape.
  double fy = focal * std::hypot(aspect, 1.0) / kFilmDiagonal, fx = fy / aspect;
  if (orientation.FlipD()) std::swap(fx, fy);
  // The camera matrix in units of the picture's width and height. A focal length of 43.27 mm at
  // aspect 1.5 gives fy of about 1.803 and fx of about 1.202 before any exchange.
  trla::Mat3 k = trla::Mat3::Diagonal(fx, fy, 1);
  k(0, 2) = centre.h, k(1, 2) = centre.v;

  Vec3 angles = mode == kTrulineAuto ? rotationB : rotationA;
  if (mode == kTrulineLevel) angles = {0, 0, rotationB[2]};
  // Moves a roll beyond 45 degrees by a quarter turn: 80 becomes -10, so the picture is levelled
  // to the nearer axis and not turned on its side.
  double& gamma = angles[2];
  if (gamma < -45) gamma += 90;
  if (gamma > 45) gamma -= 90;
  const trla::Mat3 r = trla::RotationFromAngles(angles);

  trla::Mat3 kc = k;
  if (mode == kTrulineAuto) kc(0, 0) *= std::sqrt(focalAspect), kc(1, 1) /= std::sqrt(focalAspect);
  // Undoes camera and rotation on a captured point, then projects it with kc; with no rotation and
  // kc equal to k this is the identity.
  trla::Mat3 h = kc * trla::Invert3x3(k * r);
  // These two keep one of the rotations that the full correction takes out.
  if (mode == kTrulineVertical) h = k * trla::Invert3x3(k * AxisRotation(1, -angles[1])) * h;
  if (mode == kTrulineHorizontal) h = k * trla::Invert3x3(k * AxisRotation(0, -angles[0])) * h;

  if (!(h(2, 2) > 0.001)) return dng_matrix::Identity(3);
  dng_matrix result = ToDng(h);
  result.Scale(1 / h(2, 2));
  // Must come before the fit, which divides by these corner terms.
  if (CornerMapsBadly(result)) return dng_matrix::Identity(3);
  FitTrulineTransform(result, mode);
  if (orientation != dng_orientation::kNormal) {
    const dng_matrix c = orientation.ToMatrix(/*xFirst=*/true);
    // The correction was found on the turned picture: c turns a point, result corrects it, and the
    // inverse turns it back.
    result = Invert(c) * result * c;
  }
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      if (!std::isfinite(result[row][col])) return dng_matrix::Identity(3);
    }
  }
  return result;
}

zv_truline_images MakeTrulineAnalysisImages(zv_host& host, const zv_negative& negative, const zv_params& params,
                                            dng_orientation orientation) {
  zv_params analysis(DefaultsMode::kRaw);
  negative.MakeDefaultParams(analysis);
  analysis.fAdjust.SetCustomWhiteBalance(kAnalysisWhite);
  analysis.fOutputDepth = 16;
  analysis.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  // Only the lens settings are taken from the caller, as they bend the lines to be measured.
  // TrulineDependentDigest covers the same settings, so a change to one list needs the other.
  for (const Setting setting : {Setting::kLensProfileEnable, Setting::kLensManualDistortionAmount}) {
    analysis.fAdjust[setting] = params.fAdjust[setting];
  }
  analysis.fAdjust.fLensProfile = params.fAdjust.fLensProfile;
  analysis.fAdjust.ResolveSwitches();

  const dng_point size = negative.ScaledSizeForParams(analysis, kAnalysisSide);
  zv_truline_images images;
  images.fColor = RenderToImage(host, negative, analysis, size, negative.LevelCountAtLeast(kAnalysisSide));
  images.fColor->Rotate(orientation);
  images.fGray = host.Make_dng_image(images.fColor->Bounds(), 1, images.fColor->GetPixelType());
  zv_pipe pipe("Truline-MakeGrayGamma22");
  AppendStage_GetImage(pipe, *images.fColor);
  AppendStage_ConvertColorSpace(pipe, dng_space_sRGB::Get(), dng_space_GrayGamma22::Get());
  AppendStage_PutImage(pipe, *images.fGray);
  pipe.PrepareAndRun(host, images.fGray->Bounds(), PipeBufferType(*images.fGray));
  return images;
}

void SolveTruline(trla::GrayImage image, const zv_truline_knowledge& known, zv_truline_params& p,
                  trla::TrulineData* result, uint32_t threads) {
  zv_truline_data state;
  if (threads != 0) state.threads = threads;
  const double height = image.height, width = image.width;
  // For 1024 by 683 pixels this is about 28.45, so a 35 mm focal length is some 996 pixels.
  const double pixelsPerMM = std::hypot(width, height) / kFilmDiagonal;
  if (known.fCentre) {
    state.center_x = (width - 1) * p.fCenter.h;
    state.center_y = (height - 1) * p.fCenter.v;
    state.center_known = 1.0;
  }
  if (known.fFocal) state.focal = p.fFocalLength * pixelsPerMM;
  // An unknown centre frees everything, even with a known focal length. With the centre fixed, the
  // focal length decides whether only the rotation is left to solve.
  state.calib_mode =
      !known.fCentre ? trla::kCalibrateAll : (known.fFocal ? trla::kCalibrateRotation : trla::kCalibrateFocal);
  state.max_size = uint64_t(std::max(width, height));
  state.lsd_border = 1;
  state.image = std::move(image);

  trla::TrulineSolve(state);

  double f35 = known.fFocal ? p.fFocalLength : state.k0[0] / pixelsPerMM;
  bool degenerate = false;
  // The negated test also catches NaN. Too short a focal length makes the whole result degenerate:
  // 35 mm is stored instead and the solved modes become identity.
  if (!(f35 >= kShortestFocal)) {
    degenerate = true;
    f35 = kAssumedFocal;
  } else {
    // Without a second rotation, Auto and Level use the first. A zero first rotation makes the
    // result degenerate whatever rot1 holds.
    if (state.rot1 == Vec3{0, 0, 0}) state.rot1 = state.rot0;
    degenerate = state.rot0 == Vec3{0, 0, 0};
  }
  if (!known.fCentre) {
    const auto fraction = [](double offset, double span) { return span > 0 ? offset / span : 0; };
    p.fCenter = degenerate ? dng_point_real64(0.5, 0.5)
                           : dng_point_real64(fraction(state.k0[2], height - 1), fraction(state.k0[1], width - 1));
  }
  const double focalAspect = state.K(1, 1) > 0.1 ? state.K(0, 0) / state.K(1, 1) : 1.0;

  // Saved before the clear below, because the solver does not produce the guided matrix and it
  // must survive a new analysis.
  const dng_matrix guided = p.fTransforms.size() > kTrulineGuided && IsThreeByThree(p.fTransforms[kTrulineGuided])
                                ? p.fTransforms[kTrulineGuided]
                                : dng_matrix::Identity(3);
  std::vector<dng_matrix>& t = p.fTransforms;
  t.clear();
  for (uint32_t mode = 0; mode < kTrulineModeCount; ++mode) {
    dng_matrix& entry =
        t.emplace_back(degenerate || mode == kTrulineGuided
                           ? dng_matrix::Identity(3)
                           : BuildTrulineTransform(mode, f35, known.fAspect, focalAspect, known.fOrientation,
                                                   state.rot0, state.rot1, p.fCenter));
    RoundRows(entry);
  }
  if (t.size() != kTrulineModeCount) ThrowProgramError("Bad transforms array size");
  t[kTrulineGuided] = guided;
  // The order matters: Vertical is filled from Level before Full is filled from Vertical, so Full
  // can end up with Level's matrix.
  if (IsExactIdentity(t[kTrulineAuto])) t[kTrulineAuto] = t[kTrulineLevel];
  if (IsExactIdentity(t[kTrulineVertical])) t[kTrulineVertical] = t[kTrulineLevel];
  if (IsExactIdentity(t[kTrulineFull])) t[kTrulineFull] = t[kTrulineVertical];
  p.fVersion = zv_truline_params::kVersion;
  p.fFocalLength = f35;
  if (result) *result = state;
}

void TrulineAnalyze(zv_host& host, const zv_negative& negative, zv_params& params) {
  // Works on a copy and stores it in the last step, so an analysis that throws leaves params as
  // they were.
  zv_truline_params p = params.fAdjust.fTruline;
  const dng_orientation orientation = negative.ComputeOrientation() + params.fView.fOrientation;
  const zv_truline_images images = MakeTrulineAnalysisImages(host, negative, params, orientation);
  zv_truline_knowledge known = WhatIsKnown(negative, p);
  known.fAspect = negative.DefaultCropAspectRatio();
  known.fOrientation = orientation;
  trla::GrayImage gray;
  trla::ToFloatImage(*images.fGray, gray);
  SolveTruline(std::move(gray), known, p, nullptr, host.PerformAreaTaskThreads());
  p.fPreview = (negative.ImageKindFlags() & kImageKindRendered) != 0;
  p.fDependentDigest = TrulineDependentDigest(negative, params.fAdjust);
  params.fAdjust.fTruline = std::move(p);
}

dng_fingerprint TrulineDependentDigest(const zv_negative&, const zv_adjust_params& adjust) {
  dng_md5_printer printer;
  printer.Process("Version");
  printer.ProcessValues(zv_truline_params::kVersion);
  printer.Process("Profile");
  const zv_lens_profile_selection& selection = adjust.fLensProfile.ActiveSelection();
  // A profile that is off or has no distortion adds nothing, so choosing another one in that state
  // leaves the digest alone.
  if (adjust[Setting::kLensProfileEnable] != 0 && selection.fDistortionScale > 0) {
    printer.ProcessValues(selection.fDistortionScale);
    if (!selection.fID.fName.IsEmpty()) {
      zv_lens_profile_id id;
      selection.ResolvedID(id);
      printer.Process(std::string_view(id.fName.Get()));
      printer.Process(id.fDigest);
      if (!id.fFileName.IsEmpty()) printer.Process(std::string_view(id.fFileName.Get()));
    }
  }
  printer.Process("Distort");
  printer.ProcessValues(adjust[Setting::kLensManualDistortionAmount]);
  return printer.Result();
}

namespace {

/// The last complete result of the negative, so that a change of mode needs no new analysis.
struct TrulineEntry {
  zv_truline_params fParams;
  bool fHas = false;
};

}  // namespace

void EnsureTrulineTransforms(zv_host& host, const zv_negative& negative, zv_params& params) {
  const int32_t mode = params.fAdjust.ValueOrNeutral(Setting::kPerspectiveTruline);
  if (mode <= int32_t(kTrulineOff) || mode == int32_t(kTrulineGuided) || mode >= int32_t(kTrulineModeCount)) return;
  if (!negative.FullImage()) return;
  zv_truline_params& own = params.fAdjust.fTruline;
  own = negative.RenderCaches().Run<TrulineEntry>([&](TrulineEntry& entry) {
    // Transforms that came with the parameters win, and they refresh the entry for later calls.
    if (own.HasAutoTransforms()) {
      entry.fParams = own;
      entry.fHas = true;
      return own;
    }
    if (entry.fHas && entry.fParams.HasAutoTransforms()) {
      return entry.fParams;
    }
    // Analyses a copy, so that the caller's settings gain only fTruline. The entry is written only
    // after the analysis returns, so a throw leaves it as it was.
    zv_params analysed = params;
    TrulineAnalyze(host, negative, analysed);
    entry.fParams = analysed.fAdjust.fTruline;
    entry.fHas = true;
    return entry.fParams;
  });
}
