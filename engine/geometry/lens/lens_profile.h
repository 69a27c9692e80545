#pragma once

// A lens profile: the measured distortion, vignetting and lateral chromatic aberration of one lens, as a list of nodes,
// each taken at one focal length, focus distance and aperture. All records are plain values.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/rational.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"
#include "foundation/text/string.h"
#include "settings/geometry/lens_profile_setup.h"

class dng_stream;

/// What every model starts with. Focal lengths are in units of the larger side of the profile's images; the centre
/// is in fractions of their width and height.
struct zv_lens_profile_common {
  double fFocalLengthX = 0;  ///< 0 or less: not given.
  double fFocalLengthY = 0;
  double fImageXCenter = 0.5;
  double fImageYCenter = 0.5;
  double fResidualMeanError = -1;  ///< Negative: not given.
  double fResidualStandardDeviation = -1;

  void Fingerprint(dng_stream& stream) const;
  bool operator==(const zv_lens_profile_common&) const = default;
};

enum class LensModelKind : int32_t { kPerspective = 0, kFisheye = 1 };

/// A geometric model: radial and tangential terms of a rectilinear lens, or the two terms of a fisheye.
struct zv_lens_distortion_profile : zv_lens_profile_common {
  int32_t fModelKind = 0;  ///< A `LensModelKind`.
  double fScaleFactor = 1;
  dng_vector fRadialParams = dng_vector(3);
  dng_vector fTangentialParams = dng_vector(2);
  dng_vector fFisheyeParams = dng_vector(2);

  bool IsWellFormed() const;
  /// Also when not well formed.
  bool IsEmpty() const;
  void Fingerprint(dng_stream& stream) const;
  bool operator==(const zv_lens_distortion_profile&) const = default;

  /// Between the models of two nodes at focal lengths `fa` and `fb`; `t` 0 gives `a`.
  static zv_lens_distortion_profile Blend(const zv_lens_distortion_profile& a, const zv_lens_distortion_profile& b,
                                          double fa, double fb, double t);
};

/// The gain 1 + k1 r^2 + k2 r^4 + k3 r^6, or a measured curve of gain against radius.
struct zv_lens_vignetting_profile : zv_lens_profile_common {
  dng_vector fParams = dng_vector(3);
  dng_piecewise_linear fPiecewiseGain;

  bool HasUsableCurve() const;
  bool IsEmpty() const;
  double EvaluateGain(double radius) const;
  bool operator==(const zv_lens_vignetting_profile&) const;

  /// The polynomial as a curve of 32 points out to `limit`, in units of the focal length `f`.
  static zv_lens_vignetting_profile MakePiecewise(const zv_lens_vignetting_profile& v, double f, double limit);
  static zv_lens_vignetting_profile Blend(const zv_lens_vignetting_profile& a, const zv_lens_vignetting_profile& b,
                                          double fa, double fb, double t);
};

/// One geometric model per plane: red against green, green, blue against green.
struct zv_lens_lateral_ca_profile {
  static constexpr uint32_t kRedGreen = 0, kGreen = 1, kBlueGreen = 2;

  uint32_t fPlanes = 3;
  std::array<zv_lens_distortion_profile, 4> fPlaneModels;

  bool IsEmpty() const;
  bool operator==(const zv_lens_lateral_ca_profile& other) const;
  static zv_lens_lateral_ca_profile Blend(const zv_lens_lateral_ca_profile& a, const zv_lens_lateral_ca_profile& b,
                                          double fa, double fb, double t);
};

struct zv_lens_profile_node {
  bool fInterpolated = false;  ///< Made for one shot rather than read.
  double fFocalLength = -1;    ///< Millimetres; not positive when the node does not vary by it.
  double fFocusDistance = -1;
  double fApertureValue = -1;  ///< APEX.
  zv_lens_distortion_profile fDistortion;
  zv_lens_vignetting_profile fVignetting;
  zv_lens_lateral_ca_profile fLateralCA;

  bool HasVignetting() const { return !fVignetting.IsEmpty(); }
  bool HasLateralCA() const { return !fLateralCA.IsEmpty(); }
  bool HasCorrection() const { return !fDistortion.IsEmpty() || HasVignetting() || HasLateralCA(); }
  void Fingerprint(dng_stream& stream) const;
  bool operator==(const zv_lens_profile_node& other) const;
};

/// A lens as EXIF names it, with the other names it goes by.
struct zv_lens_info {
  dng_string fLensID;
  dng_string fLensName;
  /// Shortest and longest focal length, then the smallest f-numbers at each; a zero denominator is not given.
  std::array<dng_urational, 4> fLensInfo{};
  std::vector<dng_string> fAlternateLensIDs;
  std::vector<dng_string> fAlternateLensNames;

  bool HasFocalRange() const { return fLensInfo[0].d != 0 && fLensInfo[1].d != 0; }
  /// Other than one made only of focal lengths and apertures, such as "18-55mm f/3.5-5.6".
  bool HasDescriptiveLensName() const;
  bool SharesLensID(const zv_lens_info& other) const;
  bool SharesLensName(const zv_lens_info& other) const;
  bool SameFocalRange(const zv_lens_info& other) const;
  bool SameLensInfo(const zv_lens_info& other) const;
  bool Matches(const zv_lens_info& other) const {
    return SharesLensID(other) && SharesLensName(other) && SameLensInfo(other);
  }

  /// "n/d n/d n/d n/d".
  std::string FormatLensInfo() const;
  /// All eight numbers, or nothing changes.
  bool ParseLensInfo(std::string_view text);
  void Fingerprint(dng_stream& stream) const;
  bool operator==(const zv_lens_info&) const = default;
};

/// What a profile says of itself, the same in every node of its file.
struct zv_lens_profile_info {
  dng_string fAuthor;
  dng_string fMake;
  dng_string fModel;
  dng_string fUniqueCameraModel;
  zv_lens_info fLens;
  bool fTessiveProfile = true;     ///< Measured on raw data.
  double fSensorFormatFactor = 0;  ///< Crop factor against 36 x 24 mm; 0 when not given.
  dng_string fCameraPrettyName;
  dng_string fLensPrettyName;
  dng_string fProfileName;
  uint32_t fImageWidth = 0;  ///< Of the calibration images; 0 when not given.
  uint32_t fImageLength = 0;
  bool fAutoScale = true;
  bool fPreferMetadataDistort = false;
  bool fPreferNearestNeighborDistort = false;
  int32_t fVersion = 2;
  int32_t fModelKind = 0;  ///< A `LensModelKind`.

  bool HasNoImageSize() const { return fImageWidth == 0 && fImageLength == 0; }
  bool IsValid() const;
  dng_string DisplayName() const;
  /// The maker of the lens as far as the names tell it, else the camera's make, else "Unknown".
  dng_string LensMaker() const;
  void Fingerprint(dng_stream& stream) const;
  bool operator==(const zv_lens_profile_info&) const = default;
};

class zv_negative;

class zv_lens_profile {
 public:
  zv_lens_profile() = default;
  zv_lens_profile(const zv_lens_profile& other);
  zv_lens_profile& operator=(const zv_lens_profile& other);

  const dng_string& Name() const { return fName; }
  const dng_string& FileName() const { return fFileName; }
  const zv_lens_profile_info& Info() const { return fInfo; }
  const std::vector<zv_lens_profile_node>& Nodes() const { return fNodes; }
  /// The text as read or as written by `EnsureFileData`; null until either.
  const dng_memory_block* FileData() const { return fFileData.get(); }

  void SetInfo(const zv_lens_profile_info& info);
  void SetFileName(const dng_string& name);
  void AddNode(const zv_lens_profile_node& node);
  void ClearNodes();
  /// Forgets the digest and the text, which no longer describe the profile.
  void Invalidate();

  bool HasDistortion() const;
  bool HasLateralCA() const;
  bool HasVignetting() const;
  bool IsValid() const;
  bool HasMultipleNodes() const { return fNodes.size() > 1; }
  bool HasVaryingFocalLength() const { return FocalLengths().size() > 1; }
  /// The distinct positive focal lengths of the nodes, in ascending order.
  std::vector<double> FocalLengths() const;
  /// Millimetres on a 36 x 24 mm frame; -1 without an image size or focal lengths.
  double Typical35mmFocalLength() const;

  /// Parses the whole stream; false unless it holds a valid profile.
  bool Read(dng_stream& stream, const dng_string& fileName);
  void EnsureFileData();
  /// Name, file name and the digest of the text, which is computed when not yet known.
  zv_lens_profile_id Identity();
  zv_lens_profile_id Identity() const;

 private:
  dng_string fName;
  dng_string fFileName;
  dng_fingerprint fDigest;
  zv_lens_profile_info fInfo;
  std::vector<zv_lens_profile_node> fNodes;
  std::unique_ptr<dng_memory_block> fFileData;
};

/// a + (b - a) t entry by entry; raises when the counts differ.
dng_vector BlendVector(const dng_vector& a, const dng_vector& b, double t);
/// Both must have two points or more.
dng_piecewise_linear BlendPiecewiseLinear(const dng_piecewise_linear& a, const dng_piecewise_linear& b, double t);
bool IsUsableCurve(const dng_piecewise_linear& curve);
