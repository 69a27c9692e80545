/*
 * Manages a list of correction matrices indexed by mode, along with the centre and focal values
 * stored beside them. GetTransform is the guarded way to read a matrix, and gives the identity
 * when the entry cannot be used. The guided entry is treated apart from the automatic ones when
 * these are cleared or checked. Digests and equality cover the stored values but not the two
 * dependent digests, which MergeFrom also leaves with their owner.
 */
#include "settings/geometry/truline_params.h"

#include <cmath>

#include "foundation/streams/stream.h"

namespace {

bool Is3by3(const dng_matrix& matrix) { return matrix.Rows() == 3 && matrix.Cols() == 3; }

void AddMatrix(dng_md5_printer& printer, const dng_matrix& matrix) {
  for (uint32_t row = 0; row < matrix.Rows(); ++row) {
    for (uint32_t col = 0; col < matrix.Cols(); ++col) printer.ProcessReal64AsText(matrix[row][col]);
  }
}

}  // namespace

bool zv_truline_params::IsUsableTransform(const dng_matrix& m) {
  if (!Is3by3(m)) return false;
  // An entry that is not finite carries over into the determinant.
  const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  constexpr double kSmallest = 1e-9;
  // Rejects matrices that are singular or nearly so. A diagonal of 0.001, 0.001, 1 has the
  // determinant 1e-6 and passes; 0.00001, 0.00001, 1 has 1e-10 and does not.
  return std::isfinite(determinant) && std::abs(determinant) > kSmallest;
}

void zv_truline_params::ClearAutoTransforms() {
  if (!HasTransforms()) return;
  // Gives every mode an entry before the loop indexes by mode, as the list may be shorter.
  fTransforms.resize(kTrulineModeCount);
  for (uint32_t mode = 0; mode < kTrulineModeCount; ++mode) {
    if (mode != kTrulineGuided) fTransforms[mode].Clear();
  }
}

bool zv_truline_params::HasAutoTransforms() const {
  for (uint32_t mode = 0; mode < fTransforms.size(); ++mode) {
    // The shape alone is tested, so a singular matrix still counts as present. An empty list
    // passes the loop untested, which leaves the answer to HasTransforms.
    if (mode != kTrulineGuided && !Is3by3(fTransforms[mode])) return false;
  }
  return HasTransforms();
}

dng_matrix zv_truline_params::GetTransform(uint32_t mode) const {
  // The range test must precede the indexing.
  const bool usable = mode != kTrulineOff && mode < fTransforms.size() && IsUsableTransform(fTransforms[mode]);
  return usable ? fTransforms[mode] : dng_matrix::Identity(3);
}

void zv_truline_params::MergeFrom(const zv_truline_params& other) {
  if (!other.HasTransforms()) return;
  // Everything comes from `other`, the modes and focal values included, except the two digests
  // restored below. Without transforms in `other`, nothing is taken at all.
  zv_truline_params merged = other;
  merged.fDependentDigest = fDependentDigest;
  merged.fGuidedDependentDigest = fGuidedDependentDigest;
  *this = std::move(merged);
}

void zv_truline_params::AddDigest(dng_md5_printer& printer) const {
  printer.Process("truline");
  printer.ProcessValues(fVersion);
  printer.Process("truline_center");
  printer.ProcessValues(fCenterMode);
  printer.ProcessReal64AsText(fCenter.h);
  printer.ProcessReal64AsText(fCenter.v);
  printer.Process("truline_focal");
  printer.ProcessValues(fFocalMode);
  printer.ProcessReal64AsText(fFocalLength);
  // The count goes in because an empty matrix adds no text of its own. Changing the order or the
  // labels changes the digest of existing settings.
  printer.ProcessValues(uint32_t{fPreview}, static_cast<uint32_t>(fTransforms.size()));
  for (const dng_matrix& transform : fTransforms) AddMatrix(printer, transform);
}

void zv_truline_params::AddTransformDigest(dng_stream& stream, uint32_t mode) const {
  const dng_matrix transform = GetTransform(mode);
  // A mode that is off, lacks an entry or has an unusable matrix reads as the identity, so it
  // writes nothing to the stream.
  if (transform.IsIdentity()) return;
  dng_md5_printer printer;
  AddMatrix(printer, transform);
  stream.Put(printer.Result().data);
}

bool zv_truline_params::operator==(const zv_truline_params& other) const {
  return fVersion == other.fVersion && fCenterMode == other.fCenterMode && fCenter == other.fCenter &&
         fFocalMode == other.fFocalMode && fFocalLength == other.fFocalLength && fPreview == other.fPreview &&
         fTransforms == other.fTransforms;
}

void AddTrulineSegmentsDigest(const zv_truline_four_segments& segments, dng_md5_printer& printer) {
  // Without segments the digest stays as it was, with no label added.
  if (segments.empty()) return;
  printer.Process("guided_truline");
  // Order and direction count: swapping a segment's start and end gives another digest.
  for (const auto& [start, end] : segments) printer.ProcessValues(start.v, start.h, end.v, end.h);
}
