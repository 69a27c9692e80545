#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "foundation/color/chromaticity.h"
#include "foundation/color/hue_sat_map.h"
#include "negative/profiles/camera_profile_id.h"
#include "negative/profiles/camera_profile_info.h"
#include "negative/profiles/point_curve.h"

class dng_1d_table;
class dng_memory_allocator;

/// A camera's colour rendition: matrices for up to two illuminants, and optional tables and tone curve on top of them.
/// Any number of threads may read one profile.
class dng_camera_profile {
 public:
  dng_camera_profile() { fToneCurve.SetInvalid(); }
  dng_camera_profile(const dng_camera_profile&) = default;
  dng_camera_profile& operator=(const dng_camera_profile&) = default;
  virtual ~dng_camera_profile() = default;

  /// The stream is the one that the record was parsed from.
  void Parse(dng_stream& stream, const dng_camera_profile_info& info);
  /// Reads a profile file; false when it is none or is damaged.
  bool ParseExtended(dng_stream& stream);

  /// Whether the matrices suit a camera with that many channels.
  bool IsValid(uint32_t channels) const;
  /// Compares what affects the rendering, so not the name, the copyright or the policies.
  bool EqualData(const dng_camera_profile& other) const;

  /// Worked out on first use, and again after any change.
  dng_fingerprint Fingerprint() const;
  void SetFingerprint(const dng_fingerprint& fingerprint) { fFingerprint.Store(fingerprint); }
  void CalculateFingerprint() const;
  dng_camera_profile_id ProfileID() const { return {fName, Fingerprint()}; }

  /// Gives the second green its own channel. The profile keeps its fingerprint, so that settings still find it.
  virtual void SetFourColorBayer();

  /// Null when the profile has no map.
  std::unique_ptr<dng_hue_sat_map> HueSatMapForWhite(const dng_xy_coord& white) const;

  /// Scales the matrix so that D50 white just saturates the camera, and rounds it as a file would.
  static void NormalizeColorMatrix(dng_matrix& matrix);
  /// Scales the rows so that equal channels give exactly D50 white.
  static void NormalizeForwardMatrix(dng_matrix& matrix);

  const dng_string& Name() const { return fName; }
  const dng_string& Copyright() const { return fCopyright; }
  const dng_string& ProfileCalibrationSignature() const { return fProfileCalibrationSignature; }
  uint32_t EmbedPolicy() const { return fEmbedPolicy; }
  bool IsLegalToEmbed() const;
  void SetName(std::string_view name) { Change(fName, name); }
  void SetCopyright(std::string_view text) { Change(fCopyright, text); }
  void SetProfileCalibrationSignature(std::string_view text) { Change(fProfileCalibrationSignature, text); }
  void SetEmbedPolicy(uint32_t policy) { Change(fEmbedPolicy, policy); }

  const std::array<CameraCalibration, 2>& Calibrations() const { return fCalibration; }
  bool HasColorMatrix1() const { return ColorMatrix1().Cols() == 3 && ColorMatrix1().Rows() > 1; }
  bool HasColorMatrix2() const { return ColorMatrix2().Cols() == 3 && ColorMatrix2().Rows() == ColorMatrix1().Rows(); }
  uint32_t CalibrationIlluminant1() const { return fCalibration[0].fIlluminant; }
  uint32_t CalibrationIlluminant2() const { return fCalibration[1].fIlluminant; }
  const dng_matrix& ColorMatrix1() const { return fCalibration[0].fColorMatrix; }
  const dng_matrix& ColorMatrix2() const { return fCalibration[1].fColorMatrix; }
  const dng_matrix& ForwardMatrix1() const { return fCalibration[0].fForwardMatrix; }
  const dng_matrix& ForwardMatrix2() const { return fCalibration[1].fForwardMatrix; }
  const dng_matrix& ReductionMatrix1() const { return fCalibration[0].fReductionMatrix; }
  const dng_matrix& ReductionMatrix2() const { return fCalibration[1].fReductionMatrix; }
  void SetCalibrationIlluminant1(uint32_t light) { Change(fCalibration[0].fIlluminant, light); }
  void SetCalibrationIlluminant2(uint32_t light) { Change(fCalibration[1].fIlluminant, light); }
  /// These round to what a file can hold; colour matrices are normalised first.
  void SetColorMatrix1(const dng_matrix& m) { Change(fCalibration[0].fColorMatrix, Normalized(m)); }
  void SetColorMatrix2(const dng_matrix& m) { Change(fCalibration[1].fColorMatrix, Normalized(m)); }
  void SetForwardMatrix1(const dng_matrix& m) { Change(fCalibration[0].fForwardMatrix, Rounded(m)); }
  void SetForwardMatrix2(const dng_matrix& m) { Change(fCalibration[1].fForwardMatrix, Rounded(m)); }
  void SetReductionMatrix1(const dng_matrix& m) { Change(fCalibration[0].fReductionMatrix, Rounded(m)); }
  void SetReductionMatrix2(const dng_matrix& m) { Change(fCalibration[1].fReductionMatrix, Rounded(m)); }
  /// For a profile that must give back a known colour space exactly.
  void SetExactColorMatrix1(const dng_matrix& m) { Change(fCalibration[0].fColorMatrix, m); }

  const dng_hue_sat_map& HueSatDeltas1() const { return fHueSatDeltas[0]; }
  const dng_hue_sat_map& HueSatDeltas2() const { return fHueSatDeltas[1]; }
  uint32_t HueSatMapEncoding() const { return fHueSatMapEncoding; }
  const dng_hue_sat_map& LookTable() const { return fLookTable; }
  uint32_t LookTableEncoding() const { return fLookTableEncoding; }
  const dng_point_curve& ToneCurve() const { return fToneCurve; }
  /// In stops.
  const dng_srational& BaselineExposureOffset() const { return fBaselineExposureOffset; }
  uint32_t DefaultBlackRender() const { return fDefaultBlackRender; }
  void SetHueSatDeltas1(const dng_hue_sat_map& map) { Change(fHueSatDeltas[0], map); }
  void SetHueSatDeltas2(const dng_hue_sat_map& map) { Change(fHueSatDeltas[1], map); }
  void SetHueSatMapEncoding(uint32_t encoding) { Change(fHueSatMapEncoding, encoding); }
  void SetLookTable(const dng_hue_sat_map& table) { Change(fLookTable, table); }
  void SetLookTableEncoding(uint32_t encoding) { Change(fLookTableEncoding, encoding); }
  void SetToneCurve(const dng_point_curve& curve) { Change(fToneCurve, curve); }
  void SetBaselineExposureOffset(double stops) {
    Change(fBaselineExposureOffset, dng_srational::FromReal64(stops, 100));
  }
  void SetDefaultBlackRender(uint32_t hint) { Change(fDefaultBlackRender, hint); }

  // Where the profile came from and may be used; none of this is part of its identity.
  const dng_string& UniqueCameraModelRestriction() const { return fUniqueCameraModelRestriction; }
  bool WasReadFromDNG() const { return fWasReadFromDNG; }
  bool WasReadFromDisk() const { return fWasReadFromDisk; }
  bool WasBuiltinMatrix() const { return fWasBuiltinMatrix; }
  /// A stub only stands in for a profile in lists; it cannot be rendered with.
  bool WasStubbed() const { return fWasStubbed; }
  void SetUniqueCameraModelRestriction(std::string_view model) { fUniqueCameraModelRestriction.Set(model); }
  void SetWasReadFromDNG(bool value = true) { fWasReadFromDNG = value; }
  void SetWasReadFromDisk(bool value = true) { fWasReadFromDisk = value; }
  void SetWasBuiltinMatrix(bool value = true) { fWasBuiltinMatrix = value; }
  void SetWasStubbed(bool value = true) { fWasStubbed = value; }

 private:
  /// A fingerprint that readers on several threads may fill in and copy.
  class CachedFingerprint {
   public:
    CachedFingerprint() = default;
    CachedFingerprint(const CachedFingerprint& other) : fValue(other.Load()) {}
    CachedFingerprint& operator=(const CachedFingerprint& other);
    dng_fingerprint Load() const;
    void Store(const dng_fingerprint& value);

   private:
    mutable std::mutex fMutex;
    dng_fingerprint fValue;
  };

  template <class Field, class Value>
  void Change(Field& field, const Value& value) {
    field = Field(value);
    fFingerprint.Store({});
  }
  static dng_matrix Normalized(dng_matrix matrix);
  static dng_matrix Rounded(dng_matrix matrix);

  dng_string fName;
  std::array<CameraCalibration, 2> fCalibration;
  mutable CachedFingerprint fFingerprint;
  dng_string fCopyright;
  uint32_t fEmbedPolicy = kEmbedAllowCopying;
  std::array<dng_hue_sat_map, 2> fHueSatDeltas;
  uint32_t fHueSatMapEncoding = kTableEncodingLinear;
  dng_hue_sat_map fLookTable;
  uint32_t fLookTableEncoding = kTableEncodingLinear;
  dng_srational fBaselineExposureOffset = {0, 100};
  uint32_t fDefaultBlackRender = kBlackRenderAuto;
  dng_point_curve fToneCurve;
  dng_string fProfileCalibrationSignature;
  dng_string fUniqueCameraModelRestriction;
  bool fWasReadFromDNG = false;
  bool fWasReadFromDisk = false;
  bool fWasBuiltinMatrix = false;
  bool fWasStubbed = false;
};

/// Files hold matrix entries as fractions over this.
inline constexpr int32_t kMatrixDenominator = 10000;

/// The correlated colour temperature of an EXIF light source in kelvin; 0 when it has none.
double IlluminantToTemperature(uint32_t lightSource);

/// How much the calibration at `low` kelvin counts for a white, against the one at `high`: 1 to 0, linear in mireds.
double LowTemperatureWeight(const dng_xy_coord& white, double low, double high);

/// The curves into and out of a table's value axis; both null for the linear encoding.
struct HueSatMapEncodingTables {
  std::shared_ptr<const dng_1d_table> fEncode;
  std::shared_ptr<const dng_1d_table> fDecode;
};

HueSatMapEncodingTables BuildHueSatMapEncodingTable(uint32_t encoding, bool subSample);
