/*
 * Blends one lens correction node for a shot out of the nodes recorded in a profile.
 * MakeNodeForShot settles the shot's values from a key, filters the nodes by the corrections they
 * carry, and runs one blend for lateral CA or distortion and another for vignetting. A blend is a
 * recursion over focal length, focus distance and aperture: each level narrows the node list to
 * the two bracketing values and mixes the two results on the way back. The key keeps a digest of
 * its fields, which has to be recomputed when one of them changes.
 */
#include "geometry/lens/interpolation.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/md5_stream.h"
#include "geometry/lens/lens_profile_manager.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"

namespace {

using NodeList = std::vector<const zv_lens_profile_node*>;

/// One shooting parameter: which nodes carry it, and the weight of the upper of two bracketing values.
class zv_lens_profile_param_finder {
 public:
  enum class Kind { kFocalLength, kApertureValue, kFocusDistance };

  zv_lens_profile_param_finder(Kind kind, double value) : fKind(kind), fValue(value) {}

  double Target() const { return fValue; }
  double GetValue(const zv_lens_profile_node& node) const {
    switch (fKind) {
      case Kind::kFocalLength: return node.fFocalLength;
      case Kind::kApertureValue: return node.fApertureValue;
      case Kind::kFocusDistance: return node.fFocusDistance;
    }
    return -1;
  }
  // Zero and negative values count as not recorded, so such nodes contribute nothing to a bracket.
  bool HasValue(const zv_lens_profile_node& node) const { return GetValue(node) > 0; }

  /// Focus distances interpolate in 1 / d, the others linearly.
  double Weight(double lower, double upper) const {
    // For focus distances 1 and 3 and a target of 1.5 this is 1 - (0.667 - 0.333) / (1 - 0.333) =
    // 0.5, where a linear weight would be 0.25.
    const double w = fKind == Kind::kFocusDistance ? 1 - (1 / fValue - 1 / upper) / (1 / lower - 1 / upper)
                                                   : (fValue - lower) / (upper - lower);
    // A NaN, as 0 / 0 gives for equal bounds, turns into weight 1 so that it cannot spread into
    // the blended coefficients; everything else is cut to 0..1.
    return std::max(std::isnan(w) ? 1.0 : std::min(w, 1.0), 0.0);
  }

 private:
  Kind fKind;
  double fValue;
};

struct Bracket {
  double fLower = 0, fUpper = 0, fWeight = 0;
};

// The set sorts the values and merges duplicates; GetBracket depends on both, since it takes
// neighbouring entries as lower and upper bound.
std::vector<double> CollectParamValues(const NodeList& nodes, const zv_lens_profile_param_finder& finder) {
  std::set<double> values;
  for (const zv_lens_profile_node* node : nodes) {
    if (node && finder.HasValue(*node)) values.insert(finder.GetValue(*node));
  }
  return {values.begin(), values.end()};
}

// Finds the two recorded values around the target. With 24, 50 and 70 recorded, a target of 35
// gives 24, 50 and weight 11 / 26 = 0.42. A target outside the range is not extrapolated: both
// bounds become the nearest end, with weight 0.
Bracket GetBracket(const NodeList& nodes, const zv_lens_profile_param_finder& finder) {
  const std::vector<double> values = CollectParamValues(nodes, finder);
  const double target = finder.Target();
  // No node records this parameter. The bracket 0, 0 then usually matches nothing, and
  // SelectNodesWithValue falls back to the first node.
  if (values.empty()) return {};
  if (values.front() >= target) return {values.front(), values.front(), 0};
  if (target >= values.back()) return {values.back(), values.back(), 0};
  Require(values.size() >= 2, "Logic error in GetBracket.");
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] >= target) return {values[i - 1], values[i], finder.Weight(values[i - 1], values[i])};
  }
  ThrowProgramError("Logic error in GetFocusDistanceBracket.");
}

NodeList SelectNodesWithValue(const NodeList& nodes, const zv_lens_profile_param_finder& finder, double value) {
  NodeList selected;
  for (const zv_lens_profile_node* node : nodes) {
    // Exact comparison of doubles works here because the bracket values were copied from these
    // same nodes.
    if (node && finder.GetValue(*node) == value) selected.push_back(node);
  }
  // Keeps the recursion supplied with a node when none matches, so a parameter that the profile
  // does not record does not stop the blend.
  if (selected.empty() && !nodes.empty()) selected.push_back(nodes.front());
  return selected;
}

class zv_lens_profile_interpolator {
 public:
  explicit zv_lens_profile_interpolator(zv_lens_blend_kinds kinds) : fKinds(kinds) {}

  void AppendParamFinder(zv_lens_profile_param_finder finder) {
    Require(fFinders.size() < kMaxFinders, "Called AppendParamFinder too many times.");
    fFinders.push_back(finder);
  }

  // Each depth handles one finder and splits the list in two, so three finders lead to up to eight
  // leaves. A leaf copies the first node left in its list, which means that among nodes with
  // identical parameters the earliest one counts.
  std::unique_ptr<zv_lens_profile_node> DoInterpolate(const NodeList& nodes, size_t depth) const {
    if (depth >= fFinders.size()) {
      if (nodes.empty()) return nullptr;
      Require(nodes.front() != nullptr, "Logic error in DoInterpolate.");
      return std::make_unique<zv_lens_profile_node>(*nodes.front());
    }
    const zv_lens_profile_param_finder& finder = fFinders[depth];
    const Bracket bracket = GetBracket(nodes, finder);
    auto a = DoInterpolate(SelectNodesWithValue(nodes, finder, bracket.fLower), depth + 1);
    auto b = DoInterpolate(SelectNodesWithValue(nodes, finder, bracket.fUpper), depth + 1);
    Require(a || b);
    if (!b) return a;
    if (!a) return b;

    const double w = bracket.fWeight;
    // Nearest neighbour turns the weight into 0 or 1, with 0.5 going to the upper node. Vignetting
    // below still uses the unsnapped weight.
    const double snapped = fKinds.fNearestNeighbour ? (w < 0.5 ? 0 : 1) : w;
    auto result = std::make_unique<zv_lens_profile_node>();
    if (fKinds.fDistortion) {
      result->fDistortion =
          zv_lens_distortion_profile::Blend(a->fDistortion, b->fDistortion, a->fFocalLength, b->fFocalLength, snapped);
    }
    if (fKinds.fLateralCA) {
      result->fLateralCA =
          zv_lens_lateral_ca_profile::Blend(a->fLateralCA, b->fLateralCA, a->fFocalLength, b->fFocalLength, snapped);
    }
    if (fKinds.fVignetting) {
      result->fVignetting =
          zv_lens_vignetting_profile::Blend(a->fVignetting, b->fVignetting, a->fFocalLength, b->fFocalLength, w);
    }
    // The enclosing level hands this value to the Blend functions as the focal length of its side,
    // so it must be set even though the other shot parameters are left out of the result.
    result->fFocalLength = a->fFocalLength + (b->fFocalLength - a->fFocalLength) * w;
    return result;
  }

 private:
  static constexpr size_t kMaxFinders = 4;

  zv_lens_blend_kinds fKinds;
  std::vector<zv_lens_profile_param_finder> fFinders;
};

// Aperture values are APEX, 2 * log2(N): f/8 gives 6 and f/11 about 6.92.
const double kApertureF8 = 2 * std::log2(8.0);
const double kApertureF11 = 2 * std::log2(11.0);
constexpr double kDefaultFocusDistance = 3;

bool QualifiesForLateralCA(const zv_lens_profile_node& node) {
  const zv_lens_lateral_ca_profile& ca = node.fLateralCA;
  return ca.fPlanes == 3 && !ca.IsEmpty();
}

// The list holds pointers, not copies, so it must not outlive the nodes of the profile or be used
// after they change.
template <class Predicate>
NodeList NodesWhere(const zv_lens_profile& profile, Predicate&& predicate) {
  NodeList nodes;
  for (const zv_lens_profile_node& node : profile.Nodes()) {
    if (predicate(node)) nodes.push_back(&node);
  }
  return nodes;
}

/// Without a focus distance, the candidate that is brightest at the corner of the profile's sensor.
std::unique_ptr<zv_lens_profile_node> VignettingWithoutFocus(const NodeList& nodes, const zv_lens_profile& profile,
                                                             double focal, double aperture) {
  // Half the sensor diagonal divided by the focal length, the radius unit of the gain model. A
  // format factor of 1 at 50 mm gives 43.27 * 0.5 / 50 = 0.43. The caller makes sure that both
  // divisors are positive.
  const double corner = std::hypot(24.0, 36.0) / profile.Info().fSensorFormatFactor * 0.5 / focal;
  std::unique_ptr<zv_lens_profile_node> best;
  double bestScore = -std::numeric_limits<float>::max();
  // GetBracket cuts 0 to the nearest recorded distance and 10000 to the farthest one below it, so
  // the three tries cover near, middle and far.
  for (const double focus : {0.0, 3.0, 10000.0}) {
    auto candidate = InterpolateLensProfileNodes(nodes, focal, focus, aperture, {.fVignetting = true});
    const double score = candidate ? candidate->fVignetting.EvaluateGain(corner) : -std::numeric_limits<float>::max();
    // The strict comparison keeps the earlier candidate on a tie.
    if (!best || score > bestScore) {
      if (candidate) {
        best = std::move(candidate);
        bestScore = score;
      }
    }
  }
  return best;
}

}  // namespace

zv_lens_profile_interpolator_key::zv_lens_profile_interpolator_key(const zv_lens_profile& profile,
                                                                   const zv_negative& negative)
    : fProfile(profile.Identity()) {
  const dng_exif& exif = negative.ExifRecord();
  // A profile with a single focal length leaves the field at -1, so shots that differ only in
  // focal length share one key.
  if (profile.HasVaryingFocalLength() && exif.fFocalLength.d != 0 && exif.fFocalLength.As_real64() > 0) {
    fFocalLength = exif.fFocalLength.As_real64();
  }
  if (profile.HasMultipleNodes()) {
    const dng_urational distance = exif.FocusDistance();
    if (distance.d != 0) {
      const double value = distance.As_real64();
      // Distances from this limit upwards collapse to one value and therefore to one key.
      if (value >= 2147483647.0) {
        fFocusDistance = 2147483647.0;
      } else if (value > 0) {
        fFocusDistance = value;
      }
    }
    if (exif.fApertureValue.d != 0 && exif.fApertureValue.As_real64() >= 0) {
      fApertureValue = exif.fApertureValue.As_real64();
    }
    // The f-number is only a substitute for a missing aperture value. Raising it to at least 1
    // keeps the logarithm from going negative, and f/4 becomes 4.
    if (fApertureValue < 0 && exif.fFNumber.d != 0 && exif.fFNumber.As_real64() > 0) {
      fApertureValue = 2 * std::log2(std::max(exif.fFNumber.As_real64(), 1.0));
    }
  }
  fColorChannels = int32_t(negative.ColorChannels());
  ComputeDigest();
}

// The digest and hash are derived from the other fields, so this has to run again after any of
// them is changed by hand. The order of the writes is part of the digest.
void zv_lens_profile_interpolator_key::ComputeDigest() {
  dng_md5_printer_stream stream;
  stream.Put_real64(fFocalLength);
  stream.Put_real64(fFocusDistance);
  stream.Put_real64(fApertureValue);
  stream.Put_uint32(uint32_t(fColorChannels));
  stream.PutText(fProfile.fName.View());
  stream.PutFingerprint(fProfile.fDigest);
  fDigest = stream.Result();
  fHash = fDigest.Collapse32();
}

bool zv_lens_profile_interpolator_key::operator==(const zv_lens_profile_interpolator_key& other) const {
  return fFocalLength == other.fFocalLength && fFocusDistance == other.fFocusDistance &&
         fApertureValue == other.fApertureValue && fColorChannels == other.fColorChannels && fProfile == other.fProfile;
}

std::unique_ptr<zv_lens_profile_node> InterpolateLensProfileNodes(std::span<const zv_lens_profile_node* const> nodes,
                                                                  double focalLength, double focusDistance,
                                                                  double apertureValue, zv_lens_blend_kinds kinds) {
  using Kind = zv_lens_profile_param_finder::Kind;
  zv_lens_profile_interpolator interpolator(kinds);
  interpolator.AppendParamFinder({Kind::kFocalLength, focalLength});
  // The order decides the result, because each finder searches only the nodes that the earlier
  // ones let through. Distortion and lateral CA settle the focus distance before the aperture,
  // vignetting the aperture before the focus distance.
  if (kinds.fDistortion || kinds.fLateralCA) {
    interpolator.AppendParamFinder({Kind::kFocusDistance, focusDistance});
    interpolator.AppendParamFinder({Kind::kApertureValue, apertureValue});
  } else {
    interpolator.AppendParamFinder({Kind::kApertureValue, apertureValue});
    interpolator.AppendParamFinder({Kind::kFocusDistance, focusDistance});
  }
  return interpolator.DoInterpolate(NodeList(nodes.begin(), nodes.end()), 0);
}

std::unique_ptr<zv_lens_profile_node> MakeNodeForShot(const zv_lens_profile& profile,
                                                      const zv_lens_profile_interpolator_key& key,
                                                      bool useShotAperture) {
  try {
    if (!key.IsValid() || profile.Nodes().empty()) return nullptr;
    const std::vector<double> lengths = profile.FocalLengths();
    double focal = 0;
    if (key.fFocalLength > 0) {
      focal = lengths.empty() ? 0 : Clamp(key.fFocalLength, lengths.front(), lengths.back());
    } else if (!lengths.empty()) {
      // Without a focal length the middle recorded one is used, the upper of the two middle ones
      // for an even count: 24, 50, 70 gives 50, and 24, 70 gives 70.
      focal = lengths[lengths.size() / 2];
    }
    const bool focusGiven = key.fFocusDistance > 0;
    const double focus = focusGiven ? key.fFocusDistance : kDefaultFocusDistance;
    const double aperture = key.fApertureValue > 0 ? key.fApertureValue : kApertureF8;
    // Distortion and lateral CA are taken at f/11 unless the caller asks for the shot's aperture;
    // vignetting uses the shot's aperture in both cases.
    const double distortionAperture = useShotAperture ? aperture : kApertureF11;
    const bool nearest = profile.Info().fPreferNearestNeighborDistort;

    const NodeList caNodes = key.fColorChannels == 3 ? NodesWhere(profile, QualifiesForLateralCA) : NodeList();
    const bool makeCA = !caNodes.empty();
    const NodeList distortionNodes =
        NodesWhere(profile, [](const zv_lens_profile_node& n) { return !n.fDistortion.IsEmpty(); });
    const NodeList vignettingNodes =
        NodesWhere(profile, [](const zv_lens_profile_node& n) { return n.HasVignetting(); });

    std::unique_ptr<zv_lens_profile_node> distortion, ca, vignetting;
    // Lateral CA takes the place of distortion, since its green plane also supplies the distortion
    // model further down.
    if (makeCA) {
      ca = InterpolateLensProfileNodes(caNodes, focal, focus, distortionAperture,
                                       {.fLateralCA = true, .fNearestNeighbour = nearest});
    } else if (!distortionNodes.empty()) {
      distortion = InterpolateLensProfileNodes(distortionNodes, focal, focus, distortionAperture,
                                               {.fDistortion = true, .fNearestNeighbour = nearest});
    }
    if (!vignettingNodes.empty()) {
      if (!focusGiven && profile.Info().fSensorFormatFactor > 0 && focal > 0) {
        vignetting = VignettingWithoutFocus(vignettingNodes, profile, focal, aperture);
      } else {
        // A focus distance of 0 makes GetBracket choose the nearest recorded one.
        vignetting = InterpolateLensProfileNodes(vignettingNodes, focal, focusGiven ? focus : 0, aperture,
                                                 {.fVignetting = true});
      }
    }

    auto node = std::make_unique<zv_lens_profile_node>();
    if (distortion) node->fDistortion = distortion->fDistortion;
    if (ca) node->fLateralCA = ca->fLateralCA;
    if (vignetting) node->fVignetting = vignetting->fVignetting;
    node->fInterpolated = true;
    node->fFocalLength = focal;
    node->fFocusDistance = focus;
    node->fApertureValue = aperture;
    // The green plane's model serves as the node's distortion. No blended distortion is lost by
    // this, as the two blends exclude each other.
    if (ca) node->fDistortion = node->fLateralCA.fPlaneModels[zv_lens_lateral_ca_profile::kGreen];
    if (node->fDistortion.IsEmpty() && !node->HasVignetting() && !node->HasLateralCA()) return nullptr;
    return node;
  } catch (const dng_exception&) {
    // A dng_exception raised during the blend means no correction rather than a failed render.
    return nullptr;
  }
}

std::unique_ptr<zv_lens_profile_node> LensProfileNodeForNegative(const zv_lens_profile& profile,
                                                                 const zv_negative& negative) {
  try {
    // The key is built inside the try block, so a dng_exception while reading the picture's
    // metadata also ends as null.
    return zv_lens_profile_manager::Get().GetInterpolatedNode({profile, negative}, profile);
  } catch (const dng_exception&) {
    return nullptr;
  }
}
