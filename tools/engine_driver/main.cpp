// Runs its arguments as steps of an edit, from left to right, and prints how long each took.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/core/editor_core.h"
#include "api/core/files.h"
#include "engine_driver/client.h"
#include "engine_driver/description.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"

namespace {

using namespace Velmora::FQManagerUtils;
using driver::Client;
using driver::Clock;
using driver::Editor;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Arguments {
  std::string file;
  std::vector<double> numbers;

  double operator[](size_t index) const { return index < numbers.size() ? numbers[index] : 0; }
  int32_t Whole(size_t index) const { return int32_t(std::clamp((*this)[index], -1e9, 1e9)); }
};

struct Edit {
  Client engine;
  bool hasLooks = false;
  std::optional<Clock::time_point> firstPictureTime;
  std::string report;  ///< What the step found out, printed after its time.
};

struct Command {
  std::string_view name;
  std::string_view parameters;  ///< For the usage text and the parser: a file, then numbers, the last maybe optional.
  bool isEdit;
  void (*run)(Edit&, const Arguments&);
};

void Require(bool condition, const std::string& problem) {
  if (!condition) throw std::runtime_error(problem);
}

void Open(Edit& s, const Arguments& a) {
  const int32_t result = s.engine(&Editor::LoadImageFromPath, a.file);
  Require(result == Velmora::kLoadSucceeded, "load result " + std::to_string(result));
}

std::string_view LoadResultName(int32_t result) {
  switch (result) {
    case Velmora::kLoadSucceeded: return "opened";
    case Velmora::kLoadKindRefused: return "refused";
    case Velmora::kLoadOutOfMemory: return "too large";
    default: return "failed";
  }
}

/// The line that info and probe print: the result, with its reason, the camera as the editor names it, the picture's
/// size, and what the readers find of its white balance and profile.
std::string Report(int32_t result, const std::string& reason, const std::string& camera, int32_t width, int32_t height,
                   const std::string& file) {
  return std::to_string(result) + " " + std::string(LoadResultName(result)) + (reason.empty() ? "" : ": ") + reason +
         "\t" + camera + "\t" + std::to_string(width) + " x " + std::to_string(height) + "\t" +
         driver::DescribeRawFile(file);
}

/// Reads the file by the editor's core, with or without its pixels.
int32_t OpenInCore(KvoEditorCore& core, const std::string& file, bool pixels) {
  return core.Open([&](zv_host& host) {
    host.SetNeedsImage(pixels);
    return ReadNegativeFromPath(host, file);
  });
}

/// Opens the file only to ask about it. The reason is that of a refusal, or, since the runtime class tells the
/// application why a file is refused but not why it failed, that of the same read by the editor's core.
void Info(Edit& s, const Arguments& a) {
  const int32_t result = s.engine(&Editor::OpenImageFile, a.file);
  int32_t width = 0;
  int32_t height = 0;
  if (result == Velmora::kLoadSucceeded) s.engine(&Editor::GetOriginalImageSizeInt, width, height);
  std::string reason = s.engine(&Editor::GetSnifferInfo);
  if (result != Velmora::kLoadSucceeded && reason.empty()) {
    KvoEditorCore core;
    OpenInCore(core, a.file, /*pixels=*/true);
    reason = core.Failure();
  }
  s.report = Report(result, reason, s.engine(&Editor::GetCameraModelName), width, height, a.file);
}

/// As info, but the pixels are not read: a cut file, padded to the length that its directories give, shows whether
/// they and its maker note hold all that the readers need.
void Probe(Edit& s, const Arguments& a) {
  KvoEditorCore core;
  const int32_t result = OpenInCore(core, a.file, /*pixels=*/false);
  const dng_point size = result == Velmora::kLoadSucceeded ? core.Negative()->OriginalFinalSize() : dng_point();
  const std::string& reason = core.Refusal().empty() ? core.Failure() : core.Refusal();
  s.report = Report(result, reason, core.ModelName(), size.h, size.v, a.file);
}

void Radial(Edit& s, const Arguments& a) {
  constexpr int32_t kFeather = 50;
  s.engine(&Editor::SetCircularGradient, a[0], a[1], a[2], a[3], false, kFeather, "");
  s.engine(&Editor::SetLocalCorrectionParam, KvoRadialBlur, a[4], true, "", KvoLocalCorrectionCircularGradient);
}

void Look(Edit& s, const Arguments& a) {
  if (!std::exchange(s.hasLooks, true)) s.engine(&Editor::InitializeLooks);
  Require(s.engine(&Editor::ApplyLook, a.Whole(0)), "no such look");
}

void WritePixels(Edit& s, const Arguments& a) {
  const driver::Bitmap bitmap = s.engine.Render(a.Whole(0));
  std::ofstream file(a.file, std::ios::binary);
  file << "P6\n" << bitmap.width << ' ' << bitmap.height << "\n255\n";
  std::string row(size_t(bitmap.width) * 3, 0);
  for (const uint8_t* pixel = bitmap.pixels.data(); pixel < bitmap.pixels.data() + bitmap.pixels.size();) {
    for (size_t i = 0; i < row.size(); i += 3, pixel += 4) std::reverse_copy(pixel, pixel + 3, &row[i]);
    file << row;
  }
  Require(file.flush().good(), "cannot write " + a.file);
}

void Save(Edit& s, const Arguments& a) {
  Require(a.Whole(0) >= 0 && a.Whole(0) <= 12, "the quality of a save is 0 to 12");
  Require(s.engine(&Editor::SaveImageToFile, "", a.file, a.Whole(0), -1), "cannot save " + a.file);
}

constexpr Command kCommands[] = {
    {"open", "FILE", false, Open},
    {"info", "FILE", false, Info},
    {"probe", "FILE", false, Probe},
    {"set", "ID VALUE", true, [](auto& s, auto& a) { s.engine(&Editor::SetAdjustmentValue, a.Whole(0), a[1], false); }},
    {"blur", "AMOUNT", true, [](auto& s, auto& a) { s.engine(&Editor::SetAdjustmentValue, KvoBlur, a[0], false); }},
    {"radial", "X Y RX RY AMOUNT", true, Radial},
    {"look", "INDEX", true, Look},
    {"border", "INDEX", true, [](auto& s, auto& a) { s.engine(&Editor::ApplyBorder, a.Whole(0)); }},
    {"autofix", "", true, [](auto& s, auto&) { s.engine(&Editor::AutoFix, true); }},
    {"undo", "", false, [](auto& s, auto&) { s.engine(&Editor::UndoRedo, true); }},
    {"redo", "", false, [](auto& s, auto&) { s.engine(&Editor::UndoRedo, false); }},
    {"crop", "TOP LEFT BOTTOM RIGHT ANGLE", true,
     [](auto& s, auto& a) { s.engine(&Editor::SetCropValues, a[0], a[1], a[2], a[3], a[4]); }},
    {"rotate", "", true, [](auto& s, auto&) { s.engine(&Editor::Rotate, kRotateClockwise); }},
    {"flip", "", true, [](auto& s, auto&) { s.engine(&Editor::Flip, kFlipLeftRight); }},
    {"heal", "X Y RADIUS", true, [](auto& s, auto& a) { s.engine(&Editor::FixBlemishAt, a[0], a[1], a[2], 1); }},
    {"redeye", "X Y", true, [](auto& s, auto& a) { s.engine(&Editor::FixRedEyeAt, a[0], a[1], false); }},
    {"autoredeye", "", true, [](auto& s, auto&) { s.engine(&Editor::AutoRedEye); }},
    {"view", "LONG_SIDE", false,
     [](auto& s, auto& a) { s.firstPictureTime = s.engine.View(a.Whole(0)).firstPassTime; }},
    {"pixels", "FILE [LONG_SIDE]", false, WritePixels},
    {"save", "FILE QUALITY", false, Save},
};

struct Step {
  const Command* command;
  Arguments arguments;
};

std::optional<double> NumberOf(std::string_view word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.begin(), word.end(), value);
  return error == std::errc() && end == word.end() ? std::optional(value) : std::nullopt;
}

/// Takes one step off the front of the words.
std::optional<Step> ParseStep(std::span<char*>& words) {
  const auto take = [&] { return std::exchange(words, words.subspan(1))[0]; };
  const Command* command = std::ranges::find(kCommands, std::string_view(take()), &Command::name);
  if (command == std::end(kCommands)) return std::nullopt;

  Step step{command};
  const std::string_view parameters = command->parameters;
  auto count = parameters.empty() ? 0 : 1 + std::ranges::count(parameters, ' ');
  if (parameters.starts_with("FILE") && !words.empty()) {
    step.arguments.file = take();
    --count;
  }
  for (; count > 0 && !words.empty() && NumberOf(words[0]); --count)
    step.arguments.numbers.push_back(*NumberOf(take()));
  return count <= (parameters.ends_with(']') ? 1 : 0) ? std::optional(step) : std::nullopt;
}

int PrintUsage() {
  std::fputs(
      "usage: engine_driver [--portable] STEP...\n"
      "  --portable  with the portable routines alone: none of the vector forms of the kernels, the colour engine\n"
      "              or the JPEG codec\n",
      stderr);
  for (const Command& command : kCommands)
    std::fprintf(stderr, "  %.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(command.parameters.size()), command.parameters.data());
  return kExitUsage;
}

void Run(Edit& edit, const Step& step) {
  const Clock::time_point start = Clock::now();
  const auto millisecondsTo = [&](Clock::time_point time) {
    return std::chrono::duration<double, std::milli>(time - start).count();
  };
  if (step.command->isEdit) edit.engine(&Editor::AddUndoEntry);
  step.command->run(edit, step.arguments);

  std::printf("%.*s\t%.1f", static_cast<int>(step.command->name.size()), step.command->name.data(),
              millisecondsTo(Clock::now()));
  if (const auto time = std::exchange(edit.firstPictureTime, std::nullopt))
    std::printf("\t%.1f", millisecondsTo(*time));
  if (const std::string report = std::exchange(edit.report, {}); !report.empty()) std::printf("\t%s", report.c_str());
  // Each line as soon as it is known, even into a pipe, so that a run that is killed keeps what it did.
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Step> steps;
  std::span<char*> words(argv + 1, argv + argc);
  if (!words.empty() && std::string_view(words[0]) == "--portable") {
    driver::UsePortableRoutines();
    words = words.subspan(1);
  }
  while (!words.empty()) {
    const std::optional<Step> step = ParseStep(words);
    if (!step) return PrintUsage();
    steps.push_back(*step);
  }
  if (steps.empty()) return PrintUsage();

  std::string_view doing = "start";
  try {
    Edit edit;
    for (const Step& step : steps) {
      doing = step.command->name;
      Run(edit, step);
    }
    // The picture's memory, given back here, is freed on several threads; what is left when the process ends, the
    // system frees on one, and the time until the exit is part of every timing of a whole run.
    edit.engine(&Editor::ClearForLoad);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(doing.size()), doing.data(), error.what());
    return kExitFailure;
  }
  return 0;
}
