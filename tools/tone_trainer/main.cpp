// Trains the auto-tone networks by restoration: each photograph is spoiled by random known tone settings, rendered
// through the trained renderer's own trials, and each network learns the value of its control that undoes the
// spoiling. The networks are trained one after another in the renderer's order. A third of the photographs is held
// aside and only measured, once, at the end: the mean CIELAB distance to the unspoiled picture after no correction,
// after the statistical method and after the trained one. Every choice of training is made by cross-validation on the
// rest: each fold of photographs is measured as the held-aside ones are, with networks trained on the other folds.
//
//   tone_trainer <weights.cpp> <report.txt> <picture>...   then clang-format-19 -i <weights.cpp>
//   tone_trainer --explore <report.txt> <picture>...   the cross-validation alone
//   tone_trainer --check <picture>...   the built-in weights measured again on the same held-aside cases
//   tone_trainer --look <folder> <picture>...   each picture before and after auto fix, side by side, as PPM
//
// The pictures are those of tone_photographs.txt, the repository's photographs and Kodak pictures and the
// illustrator's pictures; their order, and with it the split, follows their file names alone.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/engine_startup.h"
#include "checks.h"
#include "cross_validation.h"
#include "export.h"
#include "stages/automatic/auto_tone.h"

namespace {

using namespace tone_trainer;

/// The picture, then the statistical method's proposal, then the trained renderer's; auto fix uses one of the two.
void Look(const std::filesystem::path& folder, const std::vector<std::string>& paths) {
  CreatePhotoAINetwork();
  std::printf("auto fix uses the %s method\n", TrainedWeightsPreferred() ? "trained" : "statistical");
  for (const std::string& path : paths) {
    const auto negative = test::MakeTestNegative(LoadBase(path));
    Analysis analysis(*negative);
    zv_adjust_params statistics = analysis.fParams.fAdjust, trained = analysis.fParams.fAdjust;
    ComputeAutoTone(analysis.fHost, *negative, {.fMethod = 0}, statistics, analysis.fParams.fCrop);
    analysis.fRenderer.ApplyToParams(analysis.fHost, trained);
    std::array<test::Pixels, 3> renders;
    for (int32_t k = 0; k < 3; ++k) {
      const std::array<int32_t, 8> tones =
          k == 0 ? std::array<int32_t, 8>{} : ControlsOf(k == 1 ? statistics : trained);
      renders[k] = RenderWith(*negative, tones);
      std::printf("%s %s:", std::filesystem::path(path).filename().c_str(),
                  k == 0   ? "none"
                  : k == 1 ? "statistics"
                           : "trained");
      for (const int32_t t : tones) std::printf(" %d", t);
      std::printf("\n");
    }
    const dng_point size = renders[0].area.Size();
    const test::Pixels strip(dng_rect(dng_point(size.v, 3 * size.h)), 3, [&](int32_t row, int32_t col, uint32_t plane) {
      return double(renders[col / size.h](row, col % size.h, plane));
    });
    test::WritePicture(folder / (std::filesystem::path(path).stem().string() + ".ppm"), strip);
  }
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  ConnectEngineLayers();
  if (argc >= 3 && std::string_view(argv[1]) == "--look") {
    Look(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    return 0;
  }
  std::mt19937 random(kSeed);
  if (argc >= 3 && std::string_view(argv[1]) == "--check") {
    // The built-in weights, measured on the same held-aside photographs and spoilings as when they were made.
    const Photographs photographs = LoadPhotographs(std::vector<std::string>(argv + 2, argv + argc), random);
    const auto checkSpoilings = DrawChecks(photographs, random);
    CreatePhotoAINetwork();
    const Check check = CheckPhotographs(*SharedNetwork(), photographs, 0, photographs.fHeld, checkSpoilings);
    std::cout << check.Summary("held-aside") << check.ByPhotograph(photographs, 0);
    return 0;
  }
  const bool explore = argc >= 2 && std::string_view(argv[1]) == "--explore";
  if (argc < 5) {
    std::cerr << "usage: tone_trainer <weights.cpp> <report.txt> <picture>...\n"
                 "       tone_trainer --explore <report.txt> <picture>...\n"
                 "       tone_trainer --check <picture>...\n"
                 "       tone_trainer --look <folder> <picture>...\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const Photographs photographs = LoadPhotographs(std::vector<std::string>(argv + 3, argv + argc), random);
  const size_t held = photographs.fHeld, count = photographs.fPaths.size();
  const auto checkSpoilings = DrawChecks(photographs, random);

  std::ofstream report(argv[2]);
  report << "seed " << kSeed << "\n" << DescribeSpoilings() << "\n";
  for (size_t i = 0; i < count; ++i)
    report << (i < held ? "held aside " : "fold " + std::to_string(photographs.FoldOf(i) + 1) + " ")
           << photographs.Name(i) << "\n";

  // Each way of training, measured on every fold with networks trained on the others.
  std::vector<Validation> validations;
  std::vector<Case> cases;
  size_t best = 0;
  for (size_t k = 0; k < kCandidates.size(); ++k) {
    if (k == 0 || kCandidates[k].fDistribution != kCandidates[k - 1].fDistribution)
      cases = SpoilForTraining(photographs, *kCandidates[k].fDistribution);
    validations.push_back(CrossValidate(kCandidates[k], photographs, cases, checkSpoilings));
    const std::string what = std::string("cross-validation, ") + kCandidates[k].fName + ",";
    std::ostringstream lines;
    for (const Choice& choice : validations[k].fChoices) lines << "  " << choice.fLine;
    report << validations[k].fCheck.Summary(what.c_str()) << lines.str() << validations[k].fCheck.Contributions();
    std::cerr << validations[k].fCheck.Summary(what.c_str()) << validations[k].fCheck.Contributions() << Seconds(start)
              << " s\n";
    if (validations[k].fCheck.Better(validations[best].fCheck)) best = k;
  }
  const Candidate& chosen = kCandidates[best];
  report << "chosen: " << chosen.fName << "\n" << validations[best].fCheck.ByPhotograph(photographs, held);
  if (explore) return 0;

  std::ostringstream weights;
  weights << "// Generated by tools/tone_trainer from the pictures, seed and errors in tone_weights.txt: do not edit.\n"
             "#include \"stages/automatic/ai/renderer.h\"\n#include \"stages/automatic/ai/tone_network.h\"\n\n"
             "namespace photo_ai {\n\nnamespace {\n\n";
  if (kCandidates.back().fDistribution != chosen.fDistribution)
    cases = SpoilForTraining(photographs, *chosen.fDistribution);
  const Network network = TrainFinal(chosen, validations[best], cases, weights, report);
  std::cerr << "trained " << Seconds(start) << " s\n";

  const Check check = CheckPhotographs(network, photographs, 0, held, checkSpoilings);
  const std::string choice =
      std::string("auto fix uses the ") + (check.TrainedPreferred() ? "trained" : "statistical") + " method\n";
  report << check.Summary("held-aside") << check.ByPhotograph(photographs, 0) << choice;
  std::cerr << check.Summary("held-aside") << check.ByPhotograph(photographs, 0) << choice << Seconds(start) << " s\n";

  // The self-test's expectations: what these weights give on its fixed features.
  std::vector<int32_t> expected(kToneCount, 0);
  std::vector<float> hidden;
  for (const ToneControl& control : TrainedControls())
    expected[control.fPosition] =
        network
            .Predict(SelfTestFeatures(kFeatureCount * int32_t(control.fTrials.size())), {&control.fPosition, 1}, hidden)
            .at(0);

  weights << "\nconstexpr WeightTable kTables[] = {\n";
  for (const int32_t p : kControlPositions)
    weights << "    {" << p << ", {kWeights" << p << "_0, kWeights" << p << "_1, kWeights" << p << "_2}, {kBias" << p
            << "_0, kBias" << p << "_1, kBias" << p << "_2}},\n";
  weights << "};\n\n}  // namespace\n\nstd::span<const WeightTable> BuiltInWeights() { return kTables; }\n\n"
          << "const bool kBuiltInWeightsPreferred = " << (check.TrainedPreferred() ? "true" : "false") << ";\n\n"
          << "std::vector<int32_t> ExpectedSelfTestValues() { return {";
  for (int32_t p = 0; p < kToneCount; ++p) weights << expected[p] << (p + 1 < kToneCount ? ", " : "");
  weights << "}; }\n\n}  // namespace photo_ai\n";
  std::ofstream(argv[1]) << weights.str();
  return 0;
}
