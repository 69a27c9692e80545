/*
 * Turns what a negative, a camera profile and a mosaic know about the sensor and its colours into
 * directory tags. The public functions share no state: each reads its source and adds to the
 * directory it is given, and optional values are left out when they are absent or neutral. Arrays
 * are built in the order in which the tag holds them, so the index arithmetic in the lambdas fixes
 * the layout in the file.
 */
#include "negative/writer/raw_tag_sets.h"

#include <algorithm>
#include <vector>

#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/writer/directory.h"

namespace {

/// valueAt(0) to valueAt(count - 1).
auto Collect(uint32_t count, auto valueAt) {
  std::vector<decltype(valueAt(0))> values;
  values.reserve(count);
  for (uint32_t i = 0; i < count; ++i) values.push_back(valueAt(i));
  return values;
}

bool AddMatrixOfSize(dng_tiff_directory& directory, TagCode code, const dng_matrix& matrix, uint32_t entries) {
  // A matrix with another number of entries, such as an empty one, is passed over, and the result
  // tells the caller whether the tag was added.
  if (matrix.Rows() * matrix.Cols() != entries) return false;
  directory.Add(tag_matrix(code, matrix));
  return true;
}

void AddUnlessZero(dng_tiff_directory& directory, TagCode code, uint32_t value) {
  if (value != 0) directory.Add(tag_uint32(code, value));
}

// The codes under which one calibration is written.
struct CalibrationTags {
  TagCode fIlluminant, fColorMatrix, fForwardMatrix, fReductionMatrix;
};

// Row 0 goes with Calibrations()[0] and row 1 with Calibrations()[1], so the order matters.
constexpr CalibrationTags kCalibrationTags[] = {
    {kTagCalibrationIlluminant1, kTagColorMatrix1, kTagForwardMatrix1, kTagReductionMatrix1},
    {kTagCalibrationIlluminant2, kTagColorMatrix2, kTagForwardMatrix2, kTagReductionMatrix2},
};

void AddCalibration(dng_tiff_directory& directory, const CalibrationTags& tags, const CameraCalibration& calibration) {
  // The colour matrix has one row per colour plane, and the other two matrices are measured
  // against it: with 4 planes each must hold 12 entries to be written.
  const uint32_t planes = calibration.fColorMatrix.Rows();
  directory.Add(tag_shorts(tags.fIlluminant, {calibration.fIlluminant}));
  directory.Add(tag_matrix(tags.fColorMatrix, calibration.fColorMatrix));
  AddMatrixOfSize(directory, tags.fForwardMatrix, calibration.fForwardMatrix, 3 * planes);
  // With 3 planes there is nothing to reduce, so the matrix is left out even when the profile has
  // one.
  if (planes > 3) AddMatrixOfSize(directory, tags.fReductionMatrix, calibration.fReductionMatrix, 3 * planes);
}

tiff_tag TableSizeTag(TagCode code, const dng_hue_sat_map& table) {
  return tag_uint32(code, {table.HueDivisions(), table.SatDivisions(), table.ValDivisions()});
}

tiff_tag TableDataTag(TagCode code, const dng_hue_sat_map& table) {
  // The float type makes tiff_tag see these raw bytes as 4-byte numbers, which Put can then swap
  // one by one.
  return {code, kTypeFloat, std::as_bytes(table.Deltas())};
}

void AddProfileTables(dng_tiff_directory& directory, const dng_camera_profile& profile) {
  const dng_hue_sat_map& map1 = profile.HueSatDeltas1();
  const dng_hue_sat_map& map2 = profile.HueSatDeltas2();
  // The second table belongs to the second calibration, which AddProfileTagSet writes only if
  // there is a second colour matrix.
  const bool hasMap2 = map2.IsValid() && profile.HasColorMatrix2();
  if (map1.IsValid()) directory.Add(TableDataTag(kTagProfileHueSatMapData1, map1));
  if (hasMap2) directory.Add(TableDataTag(kTagProfileHueSatMapData2, map2));
  if (map1.IsValid() || hasMap2) {
    // One size tag covers both tables, and the second table gives the size only when the first is
    // invalid.
    directory.Add(TableSizeTag(kTagProfileHueSatMapDims, map1.IsValid() ? map1 : map2));
    AddUnlessZero(directory, kTagProfileHueSatMapEncoding, profile.HueSatMapEncoding());
  }

  if (!profile.LookTable().IsValid()) return;
  directory.Add(TableSizeTag(kTagProfileLookTableDims, profile.LookTable()));
  directory.Add(TableDataTag(kTagProfileLookTableData, profile.LookTable()));
  AddUnlessZero(directory, kTagProfileLookTableEncoding, profile.LookTableEncoding());
}

tiff_tag ToneCurveTag(const dng_point_curve& curve) {
  std::vector<float> values;
  // The coordinates alternate, h before v, so 2 points give 4 values.
  for (const dng_point_real64& point : curve.fCoord) {
    values.push_back(static_cast<float>(point.h));
    values.push_back(static_cast<float>(point.v));
  }
  return tag_real32(kTagProfileToneCurve, values);
}

tiff_tag AreasTag(TagCode code, std::span<const dng_rect> areas) {
  std::vector<uint32_t> edges;
  for (const dng_rect& area : areas) {
    // The edges are signed but the tag is not, hence the checked cast. Two areas give 8 values,
    // each area as top, left, bottom, right.
    for (const int32_t edge : {area.t, area.l, area.b, area.r}) edges.push_back(SafeCast<uint32_t>(edge));
  }
  return tag_uint32(code, edges);
}

void AddLinearization(dng_tiff_directory& directory, const dng_linearization_info& info, uint32_t samples) {
  if (info.fActiveArea.NotEmpty()) directory.Add(AreasTag(kTagActiveArea, {&info.fActiveArea, 1}));
  directory.AddUnlessEmpty(AreasTag(kTagMaskedAreas, info.fMaskedAreas));
  directory.AddUnlessEmpty(tag_uint16(kTagLinearizationTable, info.fLinearizationTable));

  const uint32_t rows = info.fBlackLevelRepeatRows;
  const uint32_t cols = info.fBlackLevelRepeatCols;
  const auto black = [&](uint32_t i) {
    // The sample runs fastest, then the column, then the row. With 2 columns and 3 samples, index
    // 7 is sample 1 of column 0 in row 1.
    return info.BlackLevelAsRational(i / samples / cols, i / samples % cols, i % samples);
  };
  const auto columnBlack = [&](uint32_t col) { return info.ColumnBlackAsRational(col); };
  const auto rowBlack = [&](uint32_t row) { return info.RowBlackAsRational(row); };
  directory.Add(tag_shorts(kTagBlackLevelRepeatDim, {rows, cols}));
  directory.Add(tag_urational(kTagBlackLevel, Collect(rows * cols * samples, black)));
  directory.AddUnlessEmpty(tag_srational(kTagBlackLevelDeltaH, Collect(info.ColumnBlackCount(), columnBlack)));
  directory.AddUnlessEmpty(tag_srational(kTagBlackLevelDeltaV, Collect(info.RowBlackCount(), rowBlack)));
}

}  // namespace

void AddColorTagSet(dng_tiff_directory& directory, const dng_negative& negative) {
  if (negative.IsMonochrome()) return;
  const uint32_t channels = negative.ColorChannels();

  // Both calls are made before their results are combined, since a || between the calls would skip
  // the second matrix once the first is added.
  const bool first =
      AddMatrixOfSize(directory, kTagCameraCalibration1, negative.CameraCalibration1(), Square(channels));
  const bool second =
      AddMatrixOfSize(directory, kTagCameraCalibration2, negative.CameraCalibration2(), Square(channels));
  if (first || second) directory.AddText(kTagCameraCalibrationSignature, negative.CameraCalibrationSignature());
  directory.AddText(kTagAsShotProfileName, negative.AsShotProfileName());
  directory.Add(tag_urational(kTagLinearResponseLimit, negative.LinearResponseLimitR()));

  const auto balance = [&](uint32_t channel) { return negative.AnalogBalanceR(channel); };
  const auto neutral = [&](uint32_t channel) { return negative.CameraNeutralR(channel); };
  directory.Add(tag_urational(kTagAnalogBalance, Collect(channels, balance)));
  // The neutral colour wins over the white point, so at most one of the two is written.
  if (negative.HasCameraNeutral()) {
    directory.Add(tag_urational(kTagAsShotNeutral, Collect(channels, neutral)));
  } else if (negative.HasCameraWhiteXY()) {
    directory.Add(tag_urational(kTagAsShotWhiteXY, negative.GetCameraWhiteXY()));
  }
}

void AddProfileTagSet(dng_tiff_directory& directory, const dng_camera_profile& profile) {
  // Without a first colour matrix nothing of the profile is written, not even its name.
  if (!profile.HasColorMatrix1()) return;
  AddCalibration(directory, kCalibrationTags[0], profile.Calibrations()[0]);
  if (profile.HasColorMatrix2()) AddCalibration(directory, kCalibrationTags[1], profile.Calibrations()[1]);

  directory.AddUTF8Text(kTagProfileName, profile.Name());
  directory.AddUTF8Text(kTagProfileCalibrationSignature, profile.ProfileCalibrationSignature());
  directory.AddUTF8Text(kTagProfileCopyright, profile.Copyright());
  directory.Add(tag_uint32(kTagProfileEmbedPolicy, profile.EmbedPolicy()));

  AddProfileTables(directory, profile);
  if (profile.ToneCurve().IsValid()) directory.Add(ToneCurveTag(profile.ToneCurve()));
  if (profile.BaselineExposureOffset().As_real64() != 0) {
    directory.Add(tag_srational(kTagBaselineExposureOffset, profile.BaselineExposureOffset()));
  }
  AddUnlessZero(directory, kTagDefaultBlackRender, profile.DefaultBlackRender());
}

void AddRangeTagSet(dng_tiff_directory& directory, const dng_negative& negative) {
  const uint32_t samples = negative.RawImage().Planes();
  Require(samples <= kMaxSamplesPerPixel);
  // Linearization info brings its own black levels, so the negative's single level serves only
  // without it, repeated for each plane.
  if (const dng_linearization_info* info = negative.GetLinearizationInfo()) {
    AddLinearization(directory, *info, samples);
  } else if (negative.RawImageBlackLevel() != 0) {
    directory.Add(tag_urational(kTagBlackLevel, std::vector(samples, dng_urational(negative.RawImageBlackLevel(), 1))));
  }

  // The largest level picks the type for the whole tag: 65535 still fits a SHORT, while a single
  // plane with 65536 makes all of them LONG.
  const auto whites = Collect(samples, [&](uint32_t plane) { return negative.WhiteLevel(plane); });
  directory.Add(std::ranges::max(whites) > UINT16_MAX ? tag_uint32(kTagWhiteLevel, whites)
                                                      : tag_shorts(kTagWhiteLevel, whites));
}

void AddMosaicTagSet(dng_tiff_directory& directory, const dng_mosaic_info& mosaic) {
  if (!mosaic.IsColorFilterArray()) return;
  const dng_rect cell(mosaic.fCFAPatternSize);
  // The cell is read row by row: if it is 2 wide, index 2 is row 1, column 0. The EXIF form in
  // tag_cfa_pattern goes by columns instead.
  const auto color = [&](uint32_t i) { return mosaic.fCFAPattern[i / cell.W()][i % cell.W()]; };

  directory.Add(tag_shorts(kTagCFARepeatPatternDim, {cell.H(), cell.W()}));
  directory.Add(tag_uint8(kTagCFAPattern, Collect(cell.H() * cell.W(), color)));
  directory.Add(tag_uint8(kTagCFAPlaneColor, mosaic.PlaneColors()));
  directory.Add(tag_shorts(kTagCFALayout, {mosaic.fCFALayout}));
  // The green split is written just for a 2 by 2 cell with three colours.
  if (cell.Size() == dng_point(2, 2) && mosaic.fColorPlanes == 3) {
    directory.Add(tag_uint32(kTagBayerGreenSplit, mosaic.fBayerGreenSplit));
  }
}
