// Hasselblad's maker note: the sensor's model and cover glass, and where its calibration, noise strip and seam
// corrections lie.

#include <cmath>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

enum HasselbladTag : uint32_t {
  kTagHasselbladModelCode = 17,
  kTagHasselbladFlags = 19,
  kTagHasselbladCoating = 22,
  kTagHasselbladCalibration = 25,
  kTagHasselbladNoiseStrip = 26,
  kTagHasselbladNoiseStripSize = 27,
  kTagHasselbladSeamCorrection = 41,
};

constexpr uint32_t kCalibrationSignature = 0x4E494147;
constexpr uint64_t kMinCalibrationSize = 512;
/// The model code in the calibration block, for notes without the entry, counted in 16-bit fields.
constexpr uint32_t kCalibrationModelCode = 66 / 2;
constexpr uint32_t kCalibrationFormat = 32 / 2;
constexpr uint32_t kCalibrationNoiseStripColumns[] = {48 / 2, 58 / 2};
constexpr uint32_t kCalibrationGainShift = 80 / 2;
constexpr uint32_t kCalibrationGains = 82 / 2;
/// Counted in 32-bit fields.
constexpr uint32_t kCalibrationExposureGain = 188 / 4;

bool ParseCalibration(zv_hasselblad_values& hasselblad, zv_note_values& values) {
  if (values.ByteCount() < kMinCalibrationSize || values.Uint32(0) != kCalibrationSignature) return true;
  hasselblad.fCalibration = {values.Tag().fOffset, values.ByteCount()};
  if (hasselblad.fModelCode == 0) hasselblad.fModelCode = values.Uint16(kCalibrationModelCode).value_or(0);
  hasselblad.fCalibrationFormat = values.Uint16(kCalibrationFormat).value_or(0);
  hasselblad.fExposureGain = values.Uint32(kCalibrationExposureGain).value_or(0);
  for (uint32_t i = 0; i < 2; ++i) {
    hasselblad.fNoiseStripColumns[i] = values.Uint16(kCalibrationNoiseStripColumns[i]).value_or(0);
  }
  // Each gain in units of 2^-shift.
  const double unit = std::ldexp(1.0, -(values.Uint16(kCalibrationGainShift).value_or(0) % 32));
  for (uint32_t plane = 0; plane < 3; ++plane) {
    hasselblad.fChannelGains[plane] = values.Uint16(kCalibrationGains + plane).value_or(0) * unit;
  }
  return true;
}

}  // namespace

bool ParseHasselbladNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_hasselblad_values& hasselblad = shared.fHasselblad;
  const TagEntry& tag = values.Tag();
  const TagReader read(values.Stream(), tag);
  switch (tag.fCode) {
    case kTagHasselbladModelCode: return read(hasselblad.fModelCode);
    case kTagHasselbladFlags:
      // Sixty-four bits in the note's byte order, or a shorter number.
      hasselblad.fFlags = values.ByteCount() >= 8 ? values.Stream().Get_uint64() : read.Next<uint32_t>();
      return true;
    case kTagHasselbladCoating: return read(hasselblad.fCoatingCode);
    case kTagHasselbladCalibration: return ParseCalibration(hasselblad, values);
    case kTagHasselbladNoiseStrip: hasselblad.fNoiseStrip = tag.fOffset; return true;
    case kTagHasselbladNoiseStripSize:
      if (tag.fCount < 2) return true;
      hasselblad.fNoiseStripSize = {read.Next<uint32_t>(), read.Next<uint32_t>()};
      return true;
    case kTagHasselbladSeamCorrection: hasselblad.fSeamCorrection = tag.fOffset; return true;
    default: return false;
  }
}
