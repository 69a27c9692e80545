#pragma once

// What the trainer trains and how: its seed, the sizes of its pictures, the controls and their networks, the
// spoilings and the choices that the cross-validation makes between.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "settings/adjust/process_version.h"
#include "stages/automatic/ai/renderer.h"
#include "stages/automatic/ai/tone_network.h"

namespace tone_trainer {

using namespace photo_ai;

constexpr uint32_t kSeed = 2012;
/// The photographs are loaded at this long side, so that a part of one still has more pixels than a spoiled picture.
constexpr int32_t kBaseSide = 512;
/// The long side of a spoiled picture and of the renders compared with the unspoiled one.
constexpr int32_t kPictureSide = 256;
/// Spoilings of each training photograph. Twice as many, of as many parts, brought fewer validation cases nearer than
/// the statistics: much of the error is a photograph's own, which more cases of the same photographs do not teach.
constexpr int32_t kTrainSpoilings = 150;
constexpr int32_t kCheckSpoilings = 20;
constexpr int32_t kWorkers = 6;
/// The photographs that are not held aside fall into this many folds.
constexpr size_t kFolds = 4;

using enum Setting;

constexpr std::array<Setting, 8> kControlSettings{kExposure2012, kContrast2012, kHighlights2012, kShadows2012,
                                                  kWhites2012,   kBlacks2012,   kSaturation,     kVibrance};
constexpr std::array<int32_t, 8> kControlPositions{0, 1, 2, 3, 4, 5, 10, 11};
inline constexpr const char* kControlNames[] = {"exposure", "contrast", "highlights", "shadows",
                                                "whites",   "blacks",   "saturation", "vibrance"};

/// A spoiling moves each control with its chance, in the order of the controls, and at least one; the others stay
/// untouched. A moved control goes at least the first and at most the second distance of its reach either way.
struct SpoilingDistribution {
  std::array<double, 8> fChance;
  std::array<std::array<int32_t, 2>, 8> fReach;
};

/// What the validation and held-aside photographs are measured under: every spoiled picture visibly spoiled, what a
/// careless exposure or edit does to a picture.
constexpr SpoilingDistribution kCheckDistribution{
    {1, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
    {{{30, 150}, {20, 50}, {30, 70}, {30, 70}, {20, 50}, {20, 50}, {20, 50}, {20, 50}}}};
/// On what trials each network learns.
enum class Teaching {
  /// The renderer's own at the network's turn: with the values that the networks before it propose.
  kRendererOrder,
  /// With the controls before it at the values that undo their share of the spoiling exactly.
  kExactUndo,
};

/// One way of training, which the cross-validation measures against the others.
struct Candidate {
  const char* fName;
  const SpoilingDistribution* fDistribution;
  Teaching fTeaching;
};

/// The way of training that cross-validation chose before, over spoilings centred on nothing (each control untouched
/// with chance 0.3, otherwise moved evenly up to 150 for the exposure and 40 to 60 for the others) and over teaching
/// each network on exact undoing: each of those three brought fewer validation cases nearer than this one did.
constexpr std::array<Candidate, 1> kCandidates{{
    {"visible spoilings, the renderer's order", &kCheckDistribution, Teaching::kRendererOrder},
}};

/// Each network is trained with each of these weight decays, each kept at the checkpoint of its epochs with the least
/// squared error out of fold.
constexpr std::array<double, 5> kDecays{3e-4, 1e-3, 3e-3, 1e-2, 3e-2};
constexpr int32_t kEpochs = 200, kCheckpointEvery = 5;
/// A proposing network's output is scaled by one of these. Much of a network's error is a fixed error per photograph
/// that it cannot learn from other photographs, and a proposal shrunk towards no correction may bring more pictures
/// nearer than a full one that overshoots; the scale is folded into the output layer, whose output is linear in its
/// weights and bias, so the engine's procedure and shapes stay as they are.
constexpr std::array<double, 7> kStrengths{1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
/// The engine adds the preparation's exposure bias to the exposure network's output, so a scaled output shrinks the
/// exposure towards that guess rather than towards no correction: the exposure network is instead trained on a share
/// of the undoing, the bias taken off, one training for each share.
constexpr std::array<double, 3> kExposureShares{1, 0.85, 0.7};
/// The exposure network's weight decays: each training costs as much as those of the other networks together.
constexpr std::array<size_t, 2> kExposureDecays{2, 3};
/// Each training of the cross-validation starts from this many seeds: the differences between ways of training are
/// about as large as those between the seeds of one.
constexpr size_t kCrossSeeds = 2;

/// The networks that are trained; each then proposes its control only where cross-validation finds that it brings
/// the pictures nearer than proposing nothing does. The others are not trained and propose nothing, and the networks
/// after them are trained on trials without their proposals: with all eight proposing, leaving out the proposals of
/// highlights, shadows, saturation or vibrance brought the validation photographs nearer to the unspoiled ones, or no
/// further, than keeping them.
constexpr std::array<bool, 8> kProposes{true, true, false, false, true, true, false, false};

/// Runs `work(0)` to `work(count - 1)` on `kWorkers` threads, each taking the next index that is left.
template <class Work>
void InParallel(size_t count, Work work) {
  std::vector<std::thread> workers;
  std::atomic<size_t> next = 0;
  for (int32_t w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  for (std::thread& worker : workers) worker.join();
}

}  // namespace tone_trainer
