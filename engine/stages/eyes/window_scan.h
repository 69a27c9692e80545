#pragma once

// Slides a classifier over the integral image at a ladder of scales, keeping for every anchor pixel its best score.
// Every cell at or above the threshold becomes a candidate: the callers skip those that fall where they have looked.

#include <optional>
#include <vector>

#include "settings/eyes/red_eye_params.h"
#include "stages/eyes/classifiers.h"

namespace RE {

struct Candidate {
  int32_t x, y;  ///< The anchor.
  float score;
  float scale;
  float label;
};

/// lo, lo q, lo q^2, ...: at least one, and hi itself only when the steps reach it exactly.
std::vector<float> ScaleLadder(double lo, double hi, double step);

/// Each cell of the map holds the best (score, scale, label) of its anchor; the earlier scale wins a tie.
void EvaluateFaceCascade(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                         CascadeModel& model, ImageFloat& map);
void EvaluateEyeCascades(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                         EyeModel& model, ImageFloat& map);
void EvaluateBlobModel(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                       BlobModel& model, ImageFloat& map);

/// The cells scoring at least the threshold, row by row.
std::vector<Candidate> ExtractCandidates(const ImageFloat& map, float threshold);
void SortByScore(std::vector<Candidate>& candidates);

/// Scan, extract and sort.
std::vector<Candidate> ScanEyeModel(const DetectorParams& params, const IntegralImage& integral, EyeModel& model,
                                    double lo, double hi, double step, ImageFloat& map, float threshold);
std::vector<Candidate> ScanBlobModel(const DetectorParams& params, const IntegralImage& integral, BlobModel& model,
                                     double lo, double hi, double step, ImageFloat& map, float threshold);

/// The faces of a picture, with window sides between the two, best first.
std::vector<Candidate> FindFaceCandidates(const DetectorParams& params, const Image8& rgb, double smallestSide,
                                          double largestSide, double step, float threshold);

/// The best eye window around (x, y) for windows of about `scale` times the trained side.
std::optional<Detection> FindEyeWindowNear(const DetectorParams& params, const IntegralImage& integral, int32_t x,
                                           int32_t y, double scale, EyeModel& model, ImageFloat& map, float threshold);

}  // namespace RE
