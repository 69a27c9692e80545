#pragma once

// How near each method brings the measured photographs back to what they were before they were spoiled.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pictures.h"
#include "spoiling.h"

namespace tone_trainer {

/// The photographs in the order that decides which are held aside, the first third, and the fold of each of the
/// others: the rest falls into `kFolds` runs in that order.
struct Photographs {
  std::vector<std::string> fPaths;
  size_t fHeld = 0;
  std::vector<test::BytePicture> fBases;

  size_t FoldBegin(size_t fold) const { return fHeld + fold * (fPaths.size() - fHeld) / kFolds; }
  size_t FoldOf(size_t photograph) const {
    size_t fold = 0;
    while (FoldBegin(fold + 1) <= photograph) ++fold;
    return fold;
  }
  std::string Name(size_t photograph) const { return std::filesystem::path(fPaths[photograph]).filename().string(); }
};

Photographs LoadPhotographs(std::vector<std::string> paths, std::mt19937& random);

/// How near each method brings whole photographs back, each under its spoilings.
struct Check {
  struct Distances {
    double fNone = 0, fStatistics = 0, fTrained = 0, fExposureOnly = 0, fUndone = 0;
    /// With the proposal of one control left out, by control; not measured for the exposure.
    std::array<double, 8> fWithout{};
  };
  std::vector<Distances> fCases;
  Distances fMean;
  int32_t fTrainedBeatsNone = 0, fTrainedBeatsStatistics = 0, fStatisticsBeatsNone = 0, fExposureOnlyBeatsNone = 0;

  /// The trained networks are used when they bring the pictures nearer than the statistics do, on average and in
  /// more than half of the cases, and nearer on average than no correction does: of the two methods, the one that
  /// leaves the pictures further from what they were is not the one that auto fix uses.
  bool TrainedPreferred() const {
    return fMean.fTrained < fMean.fStatistics && fMean.fTrained < fMean.fNone &&
           2 * fTrainedBeatsStatistics > int32_t(fCases.size());
  }

  /// The means and counts of the cases.
  void Tally() {
    fMean = {};
    fTrainedBeatsNone = fTrainedBeatsStatistics = fStatisticsBeatsNone = fExposureOnlyBeatsNone = 0;
    for (const Distances& d : fCases) {
      const double n = double(fCases.size());
      fMean.fNone += d.fNone / n;
      fMean.fStatistics += d.fStatistics / n;
      fMean.fTrained += d.fTrained / n;
      fMean.fExposureOnly += d.fExposureOnly / n;
      fMean.fUndone += d.fUndone / n;
      fTrainedBeatsNone += d.fTrained < d.fNone;
      fTrainedBeatsStatistics += d.fTrained < d.fStatistics;
      fStatisticsBeatsNone += d.fStatistics < d.fNone;
      fExposureOnlyBeatsNone += d.fExposureOnly < d.fNone;
    }
  }

  /// How a way of training is judged: by the smaller share of cases that it brings nearer than no correction and
  /// than the statistics, which auto fix asks to be three quarters each; then by its mean distance.
  bool Better(const Check& other) const {
    const auto worse = [](const Check& c) { return std::min(c.fTrainedBeatsNone, c.fTrainedBeatsStatistics); };
    const double share = worse(*this) / double(fCases.size()), otherShare = worse(other) / double(other.fCases.size());
    return share != otherShare ? share > otherShare : fMean.fTrained < other.fMean.fTrained;
  }

  std::string Summary(const char* what) const {
    char line[640];
    const double n = double(fCases.size()) / 100;
    std::snprintf(line, sizeof line,
                  "%s check: %zu cases; mean CIELAB distance none %.3f, statistics %.3f, trained %.3f (its exposure "
                  "alone %.3f), the taught values %.3f; trained nearer than none in %d (%.1f%%), than statistics in "
                  "%d (%.1f%%); statistics nearer than none in %d (%.1f%%); the trained exposure alone nearer than "
                  "none in %d (%.1f%%)\n",
                  what, fCases.size(), fMean.fNone, fMean.fStatistics, fMean.fTrained, fMean.fExposureOnly,
                  fMean.fUndone, fTrainedBeatsNone, fTrainedBeatsNone / n, fTrainedBeatsStatistics,
                  fTrainedBeatsStatistics / n, fStatisticsBeatsNone, fStatisticsBeatsNone / n, fExposureOnlyBeatsNone,
                  fExposureOnlyBeatsNone / n);
    return line;
  }

  /// Each photograph's cases: how often the trained networks bring it nearer than none, and the mean distances.
  std::string ByPhotograph(const Photographs& photographs, size_t begin) const {
    std::ostringstream text;
    text.precision(4);
    for (size_t start = 0; start < fCases.size(); start += kCheckSpoilings) {
      double none = 0, trained = 0;
      int32_t nearer = 0;
      for (size_t k = start; k < start + kCheckSpoilings; ++k) {
        none += fCases[k].fNone / kCheckSpoilings, trained += fCases[k].fTrained / kCheckSpoilings;
        nearer += fCases[k].fTrained < fCases[k].fNone;
      }
      text << "  " << photographs.Name(begin + start / kCheckSpoilings) << ": trained nearer than none in " << nearer
           << " of " << kCheckSpoilings << ", mean none " << none << ", trained " << trained << "\n";
    }
    return text.str();
  }

  /// What each network but the exposure's adds: the figures with its proposal left out.
  std::string Contributions() const {
    std::ostringstream text;
    text.precision(4);
    for (size_t k = 1; k < kControlPositions.size(); ++k) {
      double mean = 0;
      int32_t nearer = 0;
      for (const Distances& d : fCases)
        mean += d.fWithout[k] / double(fCases.size()), nearer += d.fWithout[k] < d.fNone;
      text << "  without the " << kControlNames[k] << " network: mean " << mean << ", nearer than none in " << nearer
           << "\n";
    }
    return text.str();
  }
};

/// Whether a network proposes nothing whatever its input: its output layer all zero.
bool Silent(const Network& network, int32_t p);

/// The renderer's values after the networks of the first `controls` controls proposed in turn, as the engine runs
/// them, before the exposure bias; none when the preparation fails. A silent network's trials are not rendered: its
/// proposal is 0 whatever they show.
std::optional<std::vector<int32_t>> ProposeInTurn(const Network& network, RendererFotokern& renderer, size_t controls);

/// The control values that auto fix writes for the renderer's values: the exposure after the bias; all zero when the
/// preparation failed.
std::array<int32_t, 8> Written(const Analysis& analysis, const std::optional<std::vector<int32_t>>& proposed);

Check CheckPhotographs(const Network& network, const Photographs& photographs, size_t begin, size_t end,
                       const std::vector<std::vector<Spoiling>>& spoilings, bool contributions = false);

/// The network with the output layer of a position scaled by `strength`, in single precision as the engine holds it.
void Strengthen(Network& network, int32_t p, double strength);

/// The cases of the photographs [begin, end) measured once for each candidate network of control `c`: the networks
/// before it proposing as they are, the same in every candidate, and those after it nothing. One check per candidate.
std::vector<Check> CheckProposals(const std::vector<Network>& candidates, size_t c, const Photographs& photographs,
                                  size_t begin, size_t end, const std::vector<std::vector<Spoiling>>& spoilings);

/// The spoilings of the measured photographs, drawn up front so that the figures do not depend on the order the
/// workers take them: the held-aside ones first, as they were always drawn, then the others from a generator of their
/// own, so that every way of training is measured on the same cases.
std::vector<std::vector<Spoiling>> DrawChecks(const Photographs& photographs, std::mt19937& random);

}  // namespace tone_trainer
