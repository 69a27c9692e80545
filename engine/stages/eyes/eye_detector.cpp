#include "stages/eyes/eye_detector.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/core/scalar.h"
#include "stages/eyes/classifiers.h"
#include "stages/eyes/pupil_fit.h"
#include "stages/eyes/template_match.h"
#include "stages/eyes/window_scan.h"

namespace RE {
namespace {

// Face windows scoring below this are not faces; calibrated on portraits with and without flash.
constexpr float kFaceThreshold = 0.6f;
// Eye windows of the picture search score 2 to 3 on eyes and about 1 on noses and cheeks.
constexpr float kEyeThreshold = 1.5f;
constexpr float kRegionEyeThreshold = 0.000001f;
constexpr float kBlobThreshold = 2.0f;
constexpr double kScaleStep = 1.1;

// What the visited masks hold; above kVisited a place has been used.
constexpr uint8_t kVisited = 128;
constexpr uint8_t kEyeBox = 160;
constexpr uint8_t kUsed = 255;

// Where the eyes lie in a face window of the cascade, and how large a window to look for them in, in face sides.
constexpr double kEyeAcross = 0.2;
constexpr double kEyeAbove = 0.12;
constexpr double kEyeReach = 0.35;
constexpr double kMaxPupilShare = 0.06;  ///< Of the face's side.
// The radii of pupil to look for in an eye window, in window sides. The eye cascade's windows hold the opening of the
// eye more or less tightly: on flash portraits the pupil measures 0.07 to 0.2 of the side.
constexpr double kWindowPupilLo = 0.05;
constexpr double kWindowPupilHi = 0.16;
// Below this radius, in pixels, a blurred pupil looks larger than it is.
constexpr double kSharpPupil = 4;
constexpr double kSmallFace = 100;  ///< Side, in pixels: its pupils are not sharp either.
constexpr double kMinStrength = 0.0045;
constexpr double kMinSecondPassStrength = 0.035;
constexpr int32_t kMaxFruitlessFaces = 20;
constexpr int32_t kMaxFruitlessBlobs = 50;

enum Kind : int32_t {
  kRightEye = 1,
  kLeftEye = 2,
  kLeftNearRight = 3,
  kRightNearLeft = 4,
  kRightSecondPass = 5,
  kLeftSecondPass = 6,
};
enum RegionKind : int32_t { kEyeWindow = 1, kBlobWindow = 2, kEyeFallback = 3 };

struct Search {
  const DetectorParams& params;
  const Image8& rgb;
  std::span<zv_redeye_spot> spots;
  uint32_t& count;

  zv_redeye_spot blank = spots.empty() ? zv_redeye_spot() : spots.front();

  bool Full() const { return count >= spots.size(); }
  /// The record that the next spot goes into, as the caller prepared it: no attempt inherits from an earlier one.
  zv_redeye_spot& Fresh() const { return spots[count] = blank; }
  zv_redeye_spot& Next() const { return spots[count]; }
};

bool IsVisited(const Image8& mask, int32_t x, int32_t y, uint8_t above = 0) {
  if (x < 0 || y < 0 || x >= mask.Width() || y >= mask.Height()) return true;
  return mask.At(x, y) > above;
}

/// Marks the square of side `side` around (x, y), ends included.
void MarkBox(Image8& mask, double x, double y, double side, uint8_t value) {
  const auto left = TruncateTo<int32_t>(x - side / 2 + 0.5), right = TruncateTo<int32_t>(x + side / 2 + 0.5);
  const auto top = TruncateTo<int32_t>(y - side / 2 + 0.5), bottom = TruncateTo<int32_t>(y + side / 2 + 0.5);
  mask.Fill(left, top, right - left + 1, bottom - top + 1, value);
}

int32_t RoundHalfUp(double v) { return FloorTo<int32_t>(v + 0.5); }

/// A pupil around the centre (x, y) of an eye window of side `side`.
int32_t FindPupilInWindow(const Search& s, double x, double y, double side, zv_redeye_spot& spot) {
  return FindPupilNear(s.params, s.rgb, x, y, std::max(1.0, kWindowPupilLo * side),
                       std::max(3.0, kWindowPupilHi * side), spot);
}

/// An eye window near `p`, and a pupil strictly inside it.
struct EyeNearPoint {
  std::optional<Detection> window;  ///< Also when its pupil was not found.
  bool found = false;
};
EyeNearPoint FindEyeNearPoint(const Search& s, const IntegralImage& integral, Image8& mask, int32_t px, int32_t py,
                              double radius, zv_redeye_spot& spot) {
  EyeNearPoint result;
  if (IsVisited(mask, px, py)) return result;
  EyeModel model;
  ImageFloat map;
  result.window =
      FindEyeWindowNear(s.params, integral, px, py, radius / model.TrainedSide(), model, map, kEyeThreshold);
  if (!result.window) return result;
  const Detection& d = *result.window;
  const double w = d.width;
  MarkBox(mask, d.x, d.y, w, kEyeBox);
  if (FindPupilInWindow(s, d.x, d.y, w, spot) != kNoError) {
    return result;
  }
  const dng_rect pupil = spot.geometry.RoundedBounds();
  const auto left = TruncateTo<int32_t>(d.x - w / 2 + 0.5), right = TruncateTo<int32_t>(d.x + w / 2 + 0.5);
  const auto top = TruncateTo<int32_t>(d.y - w / 2 + 0.5), bottom = TruncateTo<int32_t>(d.y + w / 2 + 0.5);
  if (pupil.l > left && pupil.t > top && pupil.r < right && pupil.b < bottom) {
    spot.eyeDetection = d;
    result.found = true;
  }
  return result;
}

/// The two eyes of one face.
class FaceEyes {
 public:
  FaceEyes(const Search& search, const IntegralImage& integral, Image8& mask, const Candidate& face, double side)
      : s(search), fIntegral(integral), fMask(mask), fSide(side), fFace{face.x,      face.y, float(side),
                                                                        float(side), 0,      face.score} {
    fPredicted[kRight] = {RoundHalfUp(face.x + kEyeAcross * side), RoundHalfUp(face.y - kEyeAbove * side)};
    fPredicted[kLeft] = {RoundHalfUp(face.x - kEyeAcross * side), RoundHalfUp(face.y - kEyeAbove * side)};
  }

  /// Whether any eye was found, also when the pair was dropped afterwards.
  bool Run() {
    const double radius = kEyeReach * fSide;
    for (const Side side : {kRight, kLeft}) {
      if (s.Full()) break;
      zv_redeye_spot& spot = s.Fresh();
      const EyeNearPoint eye =
          FindEyeNearPoint(s, fIntegral, fMask, fPredicted[side].x, fPredicted[side].y, radius, spot);
      fWindow[side] = eye.window.value_or(Detection{});
      if (eye.found && Accept(spot, kMinStrength)) Add(side, side == kRight ? kRightEye : kLeftEye);
    }
    if (OnlyOne() && !s.Full()) SearchNearFoundEye();
    if (s.params.searchLevel >= 0.333) SecondPass();
    if (s.params.searchLevel >= 0.667 && OnlyOne() && !s.Full()) MatchTemplate();
    if (fFound[kRight] && fFound[kLeft]) CompareThePair();
    return fFound[kRight] || fFound[kLeft];
  }

 private:
  enum Side { kRight, kLeft };
  struct Point {
    int32_t x, y;
  };

  bool OnlyOne() const { return fFound[kRight] != fFound[kLeft]; }
  Side Missing() const { return fFound[kRight] ? kLeft : kRight; }

  bool Accept(const zv_redeye_spot& spot, double minStrength) const {
    return spot.geometry.MeanRadius() / fSide <= kMaxPupilShare && spot.strength >= minStrength;
  }
  void Add(Side side, int32_t kind, bool withFace = true) {
    zv_redeye_spot& spot = s.Next();
    spot.detectionKind = kind;
    if (withFace) spot.faceDetection = fFace;
    fFound[side] = true;
    ++s.count;
  }

  /// The other eye has a pupil of about the same size.
  void SearchNearFoundEye() {
    const double r = s.spots[s.count - 1].geometry.MeanRadius();
    const Side side = Missing();
    zv_redeye_spot& spot = s.Fresh();
    const Point p = fPredicted[side];
    if (FindPupilNear(s.params, s.rgb, p.x, p.y, 0.8 * r, 1.2 * r, spot) == kNoError && Accept(spot, kMinStrength)) {
      Add(side, side == kLeft ? kLeftNearRight : kRightNearLeft);
    }
  }

  /// Looks again where a window was found without a pupil, or at the prediction, with a stricter strength.
  void SecondPass() {
    for (const Side side : {kRight, kLeft}) {
      if (fFound[side] || s.Full()) continue;
      const Detection& window = fWindow[side];
      const bool hasWindow = window.width > 0;
      const double x = hasWindow ? window.x : fPredicted[side].x, y = hasWindow ? window.y : fPredicted[side].y;
      const double radius = hasWindow ? window.width : kEyeReach * fSide;
      zv_redeye_spot& spot = s.Fresh();
      if (FindPupilNear(s.params, s.rgb, x, y, 0.04 * radius, 0.15 * radius, spot) == kNoError &&
          Accept(spot, kMinSecondPassStrength)) {
        Add(side, side == kRight ? kRightSecondPass : kLeftSecondPass);
      }
    }
  }

  void MatchTemplate() {
    const Side side = Missing();
    if (MatchMissingEye(s.params, s.rgb, s.spots[s.count - 1], fPredicted[side].x, fPredicted[side].y, s.Fresh())) {
      fFound[side] = true;
      ++s.count;
    }
  }

  /// Pupils of very different sizes, or that overlap, are not a pair.
  void CompareThePair() {
    zv_ellipse_geometry& last = s.spots[s.count - 1].geometry;
    zv_ellipse_geometry& before = s.spots[s.count - 2].geometry;
    const double m1 = last.MeanRadius(), m2 = before.MeanRadius();
    if (m1 / m2 > 2 || m1 / m2 < 0.5) {
      s.count -= 1;
    } else if (Square((m1 + m2) / 2) * 4 > Square(last.x - before.x) + Square(last.y - before.y)) {
      s.count -= 2;
    } else {
      const double rx = std::min(last.width, before.width), ry = std::min(last.height, before.height);
      last.SetRadii(rx, ry);
      before.SetRadii(rx, ry);
    }
  }

  const Search& s;
  const IntegralImage& fIntegral;
  Image8& fMask;
  double fSide;
  Detection fFace;
  Point fPredicted[2];
  Detection fWindow[2] = {};
  bool fFound[2] = {false, false};
};

void SearchEyesFromFaces(const Search& s) {
  Image8 mask(s.params, s.rgb.Width(), s.rgb.Height());
  const double shorter = std::min(s.rgb.Width(), s.rgb.Height());
  s.params.progress(0.5f);
  const std::vector<Candidate> faces =
      FindFaceCandidates(s.params, s.rgb, 0.05 * shorter, 0.8 * shorter, kScaleStep, kFaceThreshold);
  s.params.stepDone();
  s.params.checkAbort();
  if (faces.empty()) return;

  s.params.progress(1.0f);
  const IntegralImage integral = BuildIntegralImage(s.params, s.rgb);
  const int32_t trainedSide = FaceCascadeTable().width;
  int32_t fruitless = 0;
  for (const Candidate& face : faces) {
    if (s.Full()) break;
    if (IsVisited(mask, face.x, face.y, kVisited)) continue;
    const double side = trainedSide * double(face.scale);
    const bool found = FaceEyes(s, integral, mask, face, side).Run();
    s.params.checkAbort();
    if (found) {
      const int32_t reach = FloorTo<int32_t>(0.6 * side + 0.5);
      mask.Fill(face.x - reach, face.y - reach, 2 * reach, 2 * reach, kUsed);
    } else if (++fruitless >= kMaxFruitlessFaces) {
      break;
    }
  }
}

bool NearCentre(const zv_redeye_spot& spot, double width, double height) {
  return std::max(std::abs(spot.geometry.x / width - 0.5), std::abs(spot.geometry.y / height - 0.5)) <= 0.2;
}

int32_t SearchEyeInRegion(const Search& s) {
  const int32_t width = s.rgb.Width(), height = s.rgb.Height();
  const double centreRadius = 0.25 * std::min(width, height);
  if (s.Full()) return kNoError;
  if (s.params.petEye == 1) {
    if (FindPupilNear(s.params, s.rgb, 0.5 * width, 0.5 * height, s.params.minPupilRadius, centreRadius, s.Fresh()) !=
        kNoError) {
      return kNotFound;
    }
    ++s.count;
    return kNoError;
  }

  const IntegralImage integral = BuildIntegralImage(s.params, s.rgb);
  Image8 mask(s.params, width, height);
  s.params.progress(0.25f);
  EyeModel eyeModel;
  ImageFloat map;
  const double largest = std::max(1.0, std::min(width, height) / double(eyeModel.TrainedSide()));
  const std::vector<Candidate> windows =
      ScanEyeModel(s.params, integral, eyeModel, 1.0, largest, kScaleStep, map, kRegionEyeThreshold);
  const double floor = s.params.mode == 1 ? kMinStrength : -100000000.0;

  std::optional<Detection> bestWindow;
  for (const Candidate& window : windows) {
    if (IsVisited(mask, window.x, window.y, kVisited)) continue;
    const double side = eyeModel.TrainedSide() * double(window.scale);
    zv_redeye_spot& spot = s.Fresh();
    if (FindPupilInWindow(s, window.x, window.y, side, spot) == kNoError && spot.strength >= floor &&
        NearCentre(spot, width, height)) {
      spot.detectionKind = kEyeWindow;
      spot.eyeDetection = {window.x, window.y, float(side), float(side), 0, window.score};
      ++s.count;
      return kNoError;
    }
    if (!bestWindow || window.score > bestWindow->score) {
      bestWindow = Detection{window.x, window.y, float(side), float(side), 0, window.score};
    }
    MarkBox(mask, window.x, window.y, side, kEyeBox);
  }
  if (s.params.mode != 2) return kNoError;

  s.params.progress(1.0f / 3);
  BlobModel blobModel;
  const std::vector<Candidate> blobs = ScanBlobModel(s.params, integral, blobModel, s.params.minPupilRadius,
                                                     s.params.maxBlobScale, kScaleStep, map, kBlobThreshold);
  mask.Fill(0);
  int32_t fruitless = 0;
  for (const Candidate& blob : blobs) {
    if (IsVisited(mask, blob.x, blob.y, kVisited)) continue;
    zv_redeye_spot& spot = s.Fresh();
    spot.blobDetection = {blob.x, blob.y, blob.scale, blob.scale, 0, blob.score};
    if (FindPupilNear(s.params, s.rgb, blob.x, blob.y, 0.5 * blob.scale, 2 * blob.scale, spot) == kNoError &&
        NearCentre(spot, width, height)) {
      spot.detectionKind = kBlobWindow;
      ++s.count;
      return kNoError;
    }
    if (++fruitless >= kMaxFruitlessBlobs) break;
    const int32_t reach = FloorTo<int32_t>(blob.scale + 0.5);
    mask.Fill(blob.x - reach, blob.y - reach, 2 * reach, 2 * reach, kUsed);
  }

  s.params.progress(0.5f);
  zv_redeye_spot& spot = s.Fresh();
  if (FindPupilNear(s.params, s.rgb, 0.5 * width, 0.5 * height, s.params.minPupilRadius, centreRadius, spot) ==
      kNoError) {
    ++s.count;
  } else if (bestWindow && bestWindow->score > 0) {
    spot.eyeDetection = *bestWindow;
    spot.geometry = {double(bestWindow->x), double(bestWindow->y), 0.08 * bestWindow->width, 0.08 * bestWindow->width,
                     0};
    spot.detectionKind = kEyeFallback;
    ++s.count;
  }
  return kNoError;
}

void Finish(const DetectorParams& params, std::span<zv_redeye_spot> spots) {
  for (zv_redeye_spot& spot : spots) {
    spot.pupilSize = params.pupilSize;
    spot.pupilDarkenAmount = params.pupilDarkenAmount;
    spot.detectorMode = params.mode;
    spot.adaptivePupilColor = params.petEye == 1;
    // Small detections overstate the pupil: a small face, or an eye window too small to hold a sharp one.
    const bool smallFace = spot.faceDetection.score > 0 && spot.faceDetection.width < kSmallFace;
    const bool smallEye = spot.faceDetection.score <= 0 && spot.eyeDetection.score > 0 &&
                          kWindowPupilHi * spot.eyeDetection.width < kSharpPupil;
    if (smallFace || smallEye) spot.geometry.ScaleRadii(0.6, 0.6);
  }
}

}  // namespace

zv_redeye_spot BlankResult() {
  zv_redeye_spot spot;
  spot.pupilSize = -1;
  spot.pupilDarkenAmount = -1;
  return spot;
}

int32_t DetectRedEyes(const DetectorParams& params, const Image8& rgb, std::span<zv_redeye_spot> spots,
                      uint32_t& count) {
  count = 0;
  try {
    params.progress(1.0f);
    const Search search{params, rgb, spots, count};
    int32_t result = kNoError;
    if (params.mode == 0) {
      SearchEyesFromFaces(search);
    } else {
      result = SearchEyeInRegion(search);
    }
    params.stepDone();
    Finish(params, spots.first(count));
    return result;
  } catch (const Exception& error) {
    return error.fCode;
  }
}

}  // namespace RE
