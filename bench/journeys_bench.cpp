// The journeys that a person waits for, on 8 cores, each against a peer timed in the same run, printed as a table in
// Markdown with the figure that each must reach. One unit is the time djpeg takes to decode the 24-megapixel JPEG.
// The inputs are made here from a real photograph, so KIRAVO_SAMPLES must name the sample pictures. The machine may be
// shared: every time is the best of a few runs, and the table says what the load was.
//
//   journeys_bench > journeys.md

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "api/core/files.h"
#include "api/engine_startup.h"
#include "foundation/host/engine_host.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/perspective/analysis.h"
#include "negative/engine_negative.h"
#include "render/resample/resize.h"
#include "settings/params.h"
#include "sliders.h"
#include "stages/automatic/ai/renderer.h"
#include "support/byte_picture.h"
#include "support/canon_files.h"
#include "support/dng_files.h"
#include "support/files.h"
#include "support/nef_files.h"
#include "support/temporary_folder.h"

extern char** environ;

namespace {

using namespace Velmora::FQManagerUtils;
using driver::Clock;
using driver::Editor;
using std::filesystem::path;

constexpr uint32_t kCores = 8;
constexpr int32_t kViewSide = 1500;
constexpr int32_t kThumbnailSide = 80;  ///< What the looks list asks for at a scale of 100%.
constexpr int32_t kSaveQuality = 10;
constexpr const char* kPhotograph = "photos/saturated-red-car.jpg";  ///< 3:2, as both sizes below.
constexpr const char* kAberratedRaw = "raw/canon-eos-30d.cr2";  ///< A whole file of a camera, its lens uncorrected.
constexpr const char* kLargeSize = "6000x4000";
constexpr dng_point kHugeSize(8166, 12250);
/// The sensor of the largest CR2 model whose crop needs nothing of its maker note: 22 megapixels in two slices.
constexpr dng_point kCR2Size(3804, 5792);
/// The sensor of a 24-megapixel NEF model, written losslessly in 14 bits.
constexpr dng_point kNEFSize(4032, 6032);
constexpr const char* kNEFModel = "NIKON D750";
/// The peers take seconds a run; fewer runs keep the table within minutes.
constexpr int kPeerSlowRuns = 2;
constexpr int kPeerRuns = 7;
constexpr int kQuickRuns = 5;
constexpr int kSlowRuns = 3;
/// The two ways of a journey differ less than its runs on a shared machine do, so they take more runs.
constexpr int kComparedRuns = 7;
constexpr int kSliderRounds = 2;
constexpr int kHugeRuns = 3;
constexpr int kFewPictures = 5;
constexpr int kManyPictures = 50;
/// So many that the same picture is open after a few as after many.
constexpr size_t kPicturesInTurn = 15;
static_assert((kManyPictures - kFewPictures) % kPicturesInTurn == 0);
constexpr double kMiB = 1 << 20;

struct Setting {
  KvoAdjustments id;
  double value;
};
constexpr Setting kEdits[] = {{KvoExposure, 50}, {KvoContrast, 20}, {KvoHighlights, -40},
                              {KvoShadows, 40},  {KvoVibrance, 25}, {KvoSharpen, 40}};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Line {
  double seconds;  ///< When it came, from the start of the program.
  std::string text;
};

struct ProgramRun {
  double seconds = 0;
  double peakMiB = 0;
  std::vector<Line> lines;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; std::getline(stream, word, '\t');) words.push_back(word);
  return words;
}

/// Runs a program with its output in a pipe, and notes when each line came and how much memory it took at most.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    throw std::system_error(error, std::generic_category(), arguments[0]);
  }

  ProgramRun run;
  std::string pending;
  char buffer[4096];
  for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    pending.append(buffer, size_t(count));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      run.lines.push_back({SecondsSince(start), pending.substr(0, end)});
  }
  close(ends[0]);

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = SecondsSince(start);
  run.peakMiB = double(usage.ru_maxrss) * 1024 / kMiB;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
  return run;
}

/// The runs of one journey: the fastest, and the most memory that any of them took.
struct Best {
  double seconds = std::numeric_limits<double>::infinity();
  double peakMiB = 0;

  void Add(double runSeconds, double runPeakMiB = 0) {
    seconds = std::min(seconds, runSeconds);
    peakMiB = std::max(peakMiB, runPeakMiB);
  }
};

Best BestRun(int runs, const std::function<ProgramRun()>& run) {
  Best best;
  for (int i = 0; i < runs; ++i) {
    const ProgramRun each = run();
    best.Add(each.seconds, each.peakMiB);
  }
  return best;
}

/// The best of each way, the runs taken in turn so that both meet the same load.
std::pair<Best, Best> BestRunsInTurn(int runs, const std::function<ProgramRun(bool portable)>& run) {
  std::pair<Best, Best> best;
  for (int i = 0; i < runs; ++i) {
    for (const bool portable : {false, true}) {
      const ProgramRun each = run(portable);
      (portable ? best.second : best.first).Add(each.seconds, each.peakMiB);
    }
  }
  return best;
}

Best BestTime(int runs, const std::function<double()>& seconds) {
  Best best;
  for (int i = 0; i < runs; ++i) best.Add(seconds());
  return best;
}

double TimeOf(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return SecondsSince(start);
}

/// Keeps this process and all it starts to the first cores that it may use.
uint32_t UseCores(uint32_t count) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu = 0; cpu < CPU_SETSIZE && uint32_t(CPU_COUNT(&chosen)) < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
  }
  sched_setaffinity(0, sizeof chosen, &chosen);
  return uint32_t(CPU_COUNT(&chosen));
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

/// A line of this process's status, such as "VmRSS".
double StatusMiB(std::string_view name) {
  std::ifstream file("/proc/self/status");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(name)) return std::stod(line.substr(line.find_first_of("0123456789"))) * 1024 / kMiB;
  }
  return 0;
}
double ResidentMiB() { return StatusMiB("VmRSS:"); }
double ResidentPeakMiB() { return StatusMiB("VmHWM:"); }

/// The pictures of the journeys, in a folder.
struct Inputs {
  explicit Inputs(const path& folder)
      : jpeg(folder / "large.jpg"),
        dng(folder / "large.dng"),
        hugeDNG(folder / "huge.dng"),
        cr2(folder / "large.cr2"),
        cr2DNG(folder / "large-cr2.dng"),
        nef(folder / "large.nef"),
        therapeeProfile(folder / "edits.pp3"),
        peerFolder(folder / "peers"),
        saved(folder / "saved.jpg"),
        peerOutput(folder / "peer.ppm") {}

  /// Makes them afresh.
  void Make() const {
    const auto made = test::RunCommand(
        {"convert", test::Sample(kPhotograph), "-resize", std::string(kLargeSize) + "!", "-quality", "92", jpeg});
    if (made.status != 0) throw std::runtime_error("ImageMagick failed: " + made.output);
    const test::BytePicture large = Decode(jpeg);
    test::WriteFile(dng, test::MakeTestDNG(large));
    // ImageMagick's limits on memory and disk do not allow so large a picture.
    test::WriteFile(hugeDNG, test::MakeTestDNG(Upscale(large, kHugeSize)));
    WriteMosaicTwice(Upscale(large, kCR2Size));
    WriteNEF(Upscale(large, kNEFSize));
  }

  /// A mosaic of a picture, its levels from `black` to `white`, that is RGGB from the row and column `origin` on: a
  /// sensor whose active area begins on an odd row has its pattern read from there.
  static std::vector<uint16_t> MosaicOf(const test::BytePicture& picture, double black, double white,
                                        dng_point origin = {}) {
    constexpr double kWhite = 0.7;
    constexpr double kGamma = 2.2;
    std::vector<uint16_t> samples(size_t{picture.width} * picture.height);
    for (uint32_t row = 0; row < picture.height; ++row) {
      for (uint32_t col = 0; col < picture.width; ++col) {
        // Red, green and blue of an RGGB mosaic.
        const uint32_t plane = ((row + uint32_t(origin.v)) % 2) + ((col + uint32_t(origin.h)) % 2);
        const double linear = kWhite * std::pow(picture.At(col, row, plane) / 255.0, kGamma);
        samples[size_t{row} * picture.width + col] = static_cast<uint16_t>(black + linear * (white - black));
      }
    }
    return samples;
  }

  void WriteNEF(const test::BytePicture& picture) const {
    constexpr uint32_t kBits = 14;
    const test::Mosaic mosaic{picture.width, picture.height, MosaicOf(picture, 0, (1 << kBits) - 1)};
    const test::NefFile file = test::MakeNEF(
        mosaic, {.fModel = kNEFModel, .fKind = test::NefKind::kLossless, .fCoding = {.fTable = 5, .fBits = kBits}});
    test::WriteFile(nef, file.fBytes);
  }

  /// The same mosaic as a CR2 file and as a DNG, each with the crop of that camera.
  void WriteMosaicTwice(const test::BytePicture& picture) const {
    constexpr uint32_t kBits = 14;
    const test::TestCamera camera;
    test::CR2Picture raw{.fModel = "Canon EOS 5D Mark II",
                         .fWidth = picture.width,
                         .fHeight = picture.height,
                         .fComponents = 4,
                         .fBits = kBits,
                         .fSlices = 2,
                         .fSliceWidth = 1936};
    // That camera's active area, whose pattern begins with red.
    const dng_rect active(51, 158, kCR2Size.v, kCR2Size.h);
    raw.fSamples = MosaicOf(picture, camera.fBlackLevel, camera.fWhiteLevel, active.TL());
    test::WriteFile(cr2, test::WriteCR2(raw));

    zv_host host;
    auto stage1 = host.Make_dng_image(dng_rect(kCR2Size), 1, PixelType::kUint16);
    dng_pixel_buffer buffer(stage1->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                            raw.fSamples.data());
    buffer.fRowStep = kCR2Size.h;
    stage1->Put(buffer);
    auto negative = test::MakeRawNegative(host, std::move(stage1), camera);
    // And its crop.
    negative->SetActiveArea(active);
    negative->SetDefaultCropOrigin(10, 5);
    negative->SetDefaultCropSize(5616, 3744);
    test::WriteFile(cr2DNG, test::DNGOf(*negative));
  }

  static test::BytePicture Decode(const path& file) {
    auto picture = test::JudgeDecodeJPEG(test::ReadFile(file));
    if (!picture) throw std::runtime_error("libjpeg-turbo cannot read " + file.string());
    return std::move(*picture);
  }

  static test::BytePicture Upscale(const test::BytePicture& picture, dng_point size) {
    zv_host host;
    const auto source = host.Make_dng_image(picture.Buffer().Area(), picture.channels, PixelType::kUint8);
    source->Put(picture.Buffer());
    const auto upscaled = host.Make_dng_image(dng_rect(size), picture.channels, PixelType::kUint8);
    ResampleImage(host, *source, *upscaled);
    test::BytePicture result(uint32_t(size.h), uint32_t(size.v), picture.channels);
    dng_pixel_buffer buffer = result.Buffer();
    upscaled->Get(buffer);
    return result;
  }

  path jpeg, dng, hugeDNG, cr2, cr2DNG, nef, therapeeProfile, peerFolder, saved, peerOutput;
};

path Self() { return std::filesystem::read_symlink("/proc/self/exe"); }
path Driver() { return Self().parent_path() / "engine_driver"; }

/// With `portable`, the engine runs its portable routines alone, as `engine_driver --portable` does.
std::vector<std::string> EditAndSave(const path& file, const path& saved, bool portable = false) {
  std::vector<std::string> arguments = {Driver()};
  if (portable) arguments.push_back("--portable");
  for (const std::string& word : {std::string("open"), file.string()}) arguments.push_back(word);
  for (const Setting& setting : kEdits) {
    for (const std::string& word : {std::string("set"), std::to_string(int(setting.id)), std::to_string(setting.value)})
      arguments.push_back(word);
  }
  for (const std::string& word : {std::string("save"), saved.string(), std::to_string(kSaveQuality)})
    arguments.push_back(word);
  return arguments;
}

/// Whether a program can be started by its name alone.
bool Installed(std::string_view program) {
  const char* const paths = std::getenv("PATH");
  std::istringstream folders(paths != nullptr ? paths : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

/// The six edits in RawTherapee's terms, as near as its tools come: a profile that replaces its defaults.
constexpr const char* kTherapeeProfile = R"([Version]
AppVersion=5.9
Version=349

[Exposure]
Auto=false
Compensation=0.5
Contrast=20

[Shadows & Highlights]
Enabled=true
Highlights=40
Shadows=40

[Vibrance]
Enabled=true
Pastels=25
Saturated=25

[Sharpening]
Enabled=true
Method=usm
Radius=0.5
Amount=100
)";
constexpr const char* kPeerQuality = "90";  ///< Near kSaveQuality of this editor's scale.

std::vector<std::string> TherapeeEditAndSave(const Inputs& inputs, const path& file) {
  return {"rawtherapee-cli",
          "-q",
          "-Y",
          "-j" + std::string(kPeerQuality),
          "-p",
          inputs.therapeeProfile,
          "-o",
          inputs.peerFolder / "therapee.jpg",
          "-c",
          file};
}

/// darktable's own development of a picture, saved as JPEG: what it does to a file that has no history.
std::vector<std::string> DarktableEditAndSave(const Inputs& inputs, const path& file) {
  return {"darktable-cli",
          file,
          inputs.peerFolder / "darktable.jpg",
          "--core",
          "--configdir",
          inputs.peerFolder / "darktable",
          "--library",
          ":memory:",
          "--conf",
          "plugins/imageio/format/jpeg/quality=" + std::string(kPeerQuality)};
}

/// From the start of the process to the first pass that it shows.
double FirstPicture(const path& file) {
  const ProgramRun run = RunProgram({Driver(), "open", file, "view", std::to_string(kViewSide)});
  double opened = 0;
  for (const Line& line : run.lines) {
    const std::vector<std::string> words = Words(line.text);
    if (words.at(0) == "open") opened = line.seconds;
    if (words.at(0) == "view") return opened + std::stod(words.at(2)) / 1000;
  }
  throw std::runtime_error("the driver showed nothing");
}

void Open(driver::Client& engine, const path& file) {
  if (engine(&Editor::LoadImageFromPath, file.string()) != Velmora::kLoadSucceeded)
    throw std::runtime_error("cannot open " + file.string());
}

// The journeys that need the engine in this program run in a process of their own, so that this one stays small: a
// program that it starts counts its memory as the most that this one has ever held.

/// Times moves of one slider, each from the move to its final picture, after a first move that computes what the
/// later ones keep.
std::vector<double> SliderMoveTimes(driver::Client& engine, const path& file, const KvoAdjustmentEntry& slider,
                                    int moves) {
  Open(engine, file);
  PrepareSlider(engine, slider);
  double value = 50;
  const auto move = [&] {
    MoveSlider(engine, slider, value++);
    engine.View(kViewSide);
  };
  move();
  std::vector<double> seconds;
  for (int i = 0; i < moves; ++i) seconds.push_back(TimeOf(move));
  return seconds;
}

/// From a move to its final picture, for each slider.
void PrintSliderTimes(const path& file) {
  driver::Client engine;
  for (const KvoAdjustmentEntry& slider : kAdjustmentCatalogue) {
    const std::vector<double> seconds = SliderMoveTimes(engine, file, slider, kSlowRuns);
    std::printf("%.*s\t%f\n", static_cast<int>(slider.fName.size()), slider.fName.data(), std::ranges::min(seconds));
  }
}

/// Many moves of the slider of that name, to profile them: the best and the median move.
void PrintOneSliderTimes(std::span<const path> arguments) {
  if (arguments.size() < 2) throw std::runtime_error("usage: journeys_bench --slider FILE NAME [MOVES]");
  const auto slider = std::ranges::find(kAdjustmentCatalogue, arguments[1].string(), &KvoAdjustmentEntry::fName);
  if (slider == kAdjustmentCatalogue.end()) throw std::runtime_error("no slider " + arguments[1].string());
  constexpr int kManyMoves = 200;
  const int moves = arguments.size() > 2 ? std::max(1, std::stoi(arguments[2].string())) : kManyMoves;
  driver::Client engine;
  std::vector<double> seconds = SliderMoveTimes(engine, arguments[0], *slider, moves);
  std::ranges::sort(seconds);
  std::printf("best\t%f\nmedian\t%f\n", seconds.front(), seconds[seconds.size() / 2]);
}

/// From asking for the looks list to its last thumbnail; each run starts from a list that has not been shown yet.
void PrintLookThumbnailTime(const path& file) {
  driver::Client engine;
  Open(engine, file);
  engine.View(kViewSide);
  const double seconds =
      BestTime(kSlowRuns, [&] {
        engine.Clear();
        return TimeOf([&] {
          engine(&Editor::InitializeLooks);
          const int32_t count = engine(&Editor::GetItemCount, LOOKS);
          engine(&Editor::RenderPreviews, kThumbnailSide, 0, count, LOOKS);
          // A stand-in for every entry first, then the thumbnails themselves.
          engine.Await([&](const driver::Deliveries& received) { return received.thumbnailCount >= 2 * count; });
        });
      }).seconds;
  std::printf("looks\t%f\n", seconds);
}

/// The perspective analysis of an open picture, from its levels to the seven transforms.
void PrintPerspectiveTime(const path& file) {
  zv_host host;
  const std::unique_ptr<zv_negative> negative = ReadNegativeFromPath(host, file.string());
  const zv_params settings = negative->DefaultSettings();
  const double seconds = BestTime(kSlowRuns, [&] {
                           zv_params analysed = settings;
                           return TimeOf([&] { TrulineAnalyze(host, *negative, analysed); });
                         }).seconds;
  std::printf("perspective\t%f\n", seconds);
}

/// The trained auto fix as a person meets it, pressed once on a picture just opened: its analysis and every trial
/// render, to the values. Each run opens the picture afresh, outside the time, so that nothing the analysis keeps
/// with the picture is left from the run before.
void PrintAutoFixTime(const path& file) {
  // As in the editor: the vector routines installed and the shared network made before any picture is opened.
  InitializeEngine();
  zv_host host;
  const double seconds = BestTime(kSlowRuns, [&] {
                           const std::unique_ptr<zv_negative> negative = ReadNegativeFromPath(host, file.string());
                           const zv_params settings = negative->DefaultSettings();
                           zv_adjust_params adjust = settings.fAdjust;
                           return TimeOf([&] {
                             const auto ai = photo_ai::CreatePhotoAI();
                             if (ai->Analyze(negative.get(), &adjust, settings.fCrop) == 0)
                               ai->ApplyToParams(host, adjust);
                           });
                         }).seconds;
  std::printf("autofix\t%f\n", seconds);
}

/// The first full-size render of a raw just opened, with the automatic correction of lateral chromatic aberration and
/// without it, in turn, so that a change of the machine's load falls on both. Each render opens the picture afresh,
/// outside the time, so that the correction is measured anew each time.
void PrintAutoCATimes(const path& file) {
  driver::Client engine;
  Best without, with;
  for (int run = 0; run < kSlowRuns; ++run) {
    for (const bool corrected : {false, true}) {
      Open(engine, file);
      // The picture opened again would find its correction measured.
      zv_lens_profile_manager::Get().ForgetAutoCAWarps();
      if (corrected) engine(&Editor::SetAdjustmentValue, int32_t(::Setting::kAutoLateralCA), 1.0, false);
      (corrected ? with : without).Add(TimeOf([&] { engine.Render(); }));
    }
  }
  std::printf("without\t%f\nwith\t%f\n", without.seconds, with.seconds);
}

/// Opens and shows the pictures in turn, and prints what the process holds after a few and after all.
void PrintMemoryInTurn(std::span<const path> files) {
  driver::Client engine;
  for (int i = 0; i < kManyPictures; ++i) {
    Open(engine, files[size_t(i) % files.size()]);
    engine.View(kViewSide);
    if (i + 1 == kFewPictures || i + 1 == kManyPictures) std::printf("%d\t%f\n", i + 1, ResidentMiB());
  }
}

struct Helper {
  std::string_view name;
  void (*run)(std::span<const path> arguments);
};

constexpr Helper kHelpers[] = {
    {"--make-inputs", [](auto folder) { Inputs(folder[0]).Make(); }},
    {"--sliders", [](auto file) { PrintSliderTimes(file[0]); }},
    {"--slider", PrintOneSliderTimes},
    {"--portable-sliders",
     [](auto file) {
       driver::UsePortableRoutines();
       PrintSliderTimes(file[0]);
     }},
    {"--looks", [](auto file) { PrintLookThumbnailTime(file[0]); }},
    {"--perspective", [](auto file) { PrintPerspectiveTime(file[0]); }},
    {"--auto-fix", [](auto file) { PrintAutoFixTime(file[0]); }},
    {"--auto-ca", [](auto file) { PrintAutoCATimes(file[0]); }},
    {"--in-turn", PrintMemoryInTurn},
};

/// The second word of each line that a helper prints.
std::vector<std::pair<std::string, double>> RunHelper(std::string_view name, const std::vector<path>& arguments) {
  std::vector<std::string> words = {Self(), std::string(name)};
  for (const path& argument : arguments) words.push_back(argument);
  std::vector<std::pair<std::string, double>> results;
  for (const Line& line : RunProgram(words).lines) {
    const std::vector<std::string> fields = Words(line.text);
    results.emplace_back(fields.at(0), std::stod(fields.at(1)));
  }
  return results;
}

std::string Fixed(double value, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

struct Row {
  std::string journey, limit, today;
  bool holds;
};

void PrintTable(const std::vector<Row>& rows) {
  std::cout << "| journey, on " << kCores << " cores | at most | today | holds |\n|---|---|---|---|\n";
  for (const Row& row : rows)
    std::cout << "| " << row.journey << " | " << row.limit << " | " << row.today << " | "
              << (row.holds ? "yes" : "**no**") << " |\n";
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

int Table() {
  const uint32_t cores = UseCores(kCores);
  const std::string loadBefore = LoadAverage();
  const test::TemporaryHome home;
  std::cerr << "making the pictures\n";
  const Inputs inputs(home.Path());
  RunHelper("--make-inputs", {home.Path()});

  std::cerr << "timing djpeg\n";
  const double unit =
      BestRun(kPeerRuns, [&] { return RunProgram({"djpeg", "-outfile", "/dev/null", inputs.jpeg}); }).seconds;
  const auto units = [&](double seconds) { return seconds / unit; };
  std::vector<Row> rows;

  std::cerr << "starting the engine\n";
  const double first = BestTime(kQuickRuns, [&] { return FirstPicture(inputs.jpeg); }).seconds;
  rows.push_back({"process start to the first picture of that JPEG at 1500 pixels", "6 units",
                  Fixed(units(first)) + " units", units(first) <= 6});

  std::cerr << "moving the sliders\n";
  auto sliders = RunHelper("--sliders", {inputs.jpeg});
  std::ranges::sort(sliders, {}, &std::pair<std::string, double>::second);
  const auto& [medianName, median] = sliders.at(sliders.size() / 2);
  const auto& [slowestName, slowest] = sliders.back();
  rows.push_back({"a slider's move to its final picture: median slider, slowest slider", "0.03 units, 0.12 units",
                  Fixed(units(median), 2) + " units (" + medianName + "), " + Fixed(units(slowest), 2) + " units (" +
                      slowestName + ")",
                  units(median) <= 0.03 && units(slowest) <= 0.12});

  std::cerr << "making the look thumbnails\n";
  const double looks = RunHelper("--looks", {inputs.jpeg}).at(0).second;
  rows.push_back({"all 101 look thumbnails", "8 units", Fixed(units(looks)) + " units", units(looks) <= 8});

  std::cerr << "analysing the perspective\n";
  const double perspective = RunHelper("--perspective", {inputs.jpeg}).at(0).second;
  rows.push_back({"the perspective analysis of the JPEG", "2 units", Fixed(units(perspective)) + " units",
                  units(perspective) <= 2});

  std::cerr << "fixing the tones\n";
  const double autoFix = RunHelper("--auto-fix", {inputs.jpeg}).at(0).second;
  rows.push_back({"the trained auto fix of the JPEG just opened, all its trial renders included", "1 unit",
                  Fixed(units(autoFix)) + " units", units(autoFix) <= 1});

  std::cerr << "correcting the lateral chromatic aberration\n";
  const auto autoCA = RunHelper("--auto-ca", {test::Sample(kAberratedRaw)});
  const double withoutCA = autoCA.at(0).second, withCA = autoCA.at(1).second;
  rows.push_back(
      {"the first full-size render of the 8-megapixel CR2 just opened, with the automatic correction of "
       "lateral chromatic aberration",
       "2.5 times the same render without",
       Fixed(withCA / withoutCA, 2) + " times (" + Fixed(withCA * 1000, 0) + " ms against " +
           Fixed(withoutCA * 1000, 0) + " ms)",
       withCA <= 2.5 * withoutCA});

  std::cerr << "saving the JPEG\n";
  const Best jpeg = BestRun(kSlowRuns, [&] { return RunProgram(EditAndSave(inputs.jpeg, inputs.saved)); });
  rows.push_back({"open, edit and save the JPEG", "20 units and 580 MiB",
                  Fixed(units(jpeg.seconds)) + " units and " + Fixed(jpeg.peakMiB, 0) + " MiB",
                  units(jpeg.seconds) <= 20 && jpeg.peakMiB <= 580});

  std::cerr << "saving the DNG\n";
  const Best dng = BestRun(kSlowRuns, [&] { return RunProgram(EditAndSave(inputs.dng, inputs.saved)); });
  const double peer = BestRun(kSlowRuns, [&] {
                        return RunProgram({"dcraw_emu", "-q", "3", "-Z", inputs.peerOutput, inputs.dng});
                      }).seconds;
  rows.push_back({"open, edit and save a 24-megapixel Bayer DNG", "3 times `dcraw_emu -q 3`, and 800 MiB",
                  Fixed(dng.seconds / peer, 2) + " times (" + Fixed(dng.seconds, 2) + " s against " + Fixed(peer, 2) +
                      " s), and " + Fixed(dng.peakMiB, 0) + " MiB",
                  dng.seconds <= 3 * peer && dng.peakMiB <= 800});

  std::cerr << "timing the portable kernels\n";
  const auto [vectorJPEG, portableJPEG] = BestRunsInTurn(
      kComparedRuns, [&](bool portable) { return RunProgram(EditAndSave(inputs.jpeg, inputs.saved, portable)); });
  const auto [vectorDNG, portableDNG] = BestRunsInTurn(
      kComparedRuns, [&](bool portable) { return RunProgram(EditAndSave(inputs.dng, inputs.saved, portable)); });
  // Each slider's best time over helper runs taken in turn, compared for the median and the slowest slider of the
  // portable routines.
  std::map<std::string, double> vectorSliders, portableSliders;
  const auto keepBest = [](std::map<std::string, double>& best,
                           const std::vector<std::pair<std::string, double>>& times) {
    for (const auto& [name, seconds] : times) {
      const auto [entry, isNew] = best.try_emplace(name, seconds);
      if (!isNew) entry->second = std::min(entry->second, seconds);
    }
  };
  keepBest(vectorSliders, sliders);
  for (int round = 0; round < kSliderRounds; ++round) {
    keepBest(portableSliders, RunHelper("--portable-sliders", {inputs.jpeg}));
    if (round + 1 < kSliderRounds) keepBest(vectorSliders, RunHelper("--sliders", {inputs.jpeg}));
  }
  std::vector<std::pair<std::string, double>> byPortableTime(portableSliders.begin(), portableSliders.end());
  std::ranges::sort(byPortableTime, {}, &std::pair<std::string, double>::second);
  const std::string& medianSlider = byPortableTime.at(byPortableTime.size() / 2).first;
  const std::string& slowestSlider = byPortableTime.back().first;
  const auto sliderPart = [&](const std::string& name) { return vectorSliders.at(name) / portableSliders.at(name); };
  const double parts[] = {vectorJPEG.seconds / portableJPEG.seconds, vectorDNG.seconds / portableDNG.seconds,
                          sliderPart(medianSlider), sliderPart(slowestSlider)};
  rows.push_back(
      {"the JPEG, the DNG, the median and the slowest slider with the vector forms, as parts of "
       "their time with the portable routines alone",
       "0.8 each",
       Fixed(parts[0], 2) + ", " + Fixed(parts[1], 2) + ", " + Fixed(parts[2], 2) + " (" + medianSlider + "), " +
           Fixed(parts[3], 2) + " (" + slowestSlider + ")",
       std::ranges::all_of(parts, [](double part) { return part <= 0.8; })});

  std::cerr << "saving the CR2\n";
  // In turn, so that a change of the machine's load falls on both.
  const auto [cr2, cr2DNG] = BestRunsInTurn(
      kSlowRuns, [&](bool asDNG) { return RunProgram(EditAndSave(asDNG ? inputs.cr2DNG : inputs.cr2, inputs.saved)); });
  rows.push_back({"open, edit and save a 22-megapixel CR2", "1.2 times the same mosaic as a DNG",
                  Fixed(cr2.seconds / cr2DNG.seconds, 2) + " times (" + Fixed(cr2.seconds, 2) + " s against " +
                      Fixed(cr2DNG.seconds, 2) + " s)",
                  cr2.seconds <= 1.2 * cr2DNG.seconds});

  std::cerr << "saving beside the peers\n";
  std::ofstream(inputs.therapeeProfile) << kTherapeeProfile;
  std::filesystem::create_directories(inputs.peerFolder);
  std::vector<std::string> peerNotes;
  const bool hasTherapee = Installed("rawtherapee-cli");
  const bool hasDarktable = Installed("darktable-cli");
  const auto against = [](const Best& ours, const Best& theirs) {
    return Fixed(ours.seconds / theirs.seconds, 2) + " of its time (" + Fixed(ours.seconds, 2) + " s against " +
           Fixed(theirs.seconds, 2) + " s)";
  };
  const auto memoryAgainst = [](const Best& ours, const Best& theirs) {
    return Fixed(ours.peakMiB / theirs.peakMiB, 2) + " of its memory (" + Fixed(ours.peakMiB, 0) + " MiB against " +
           Fixed(theirs.peakMiB, 0) + " MiB)";
  };
  if (hasTherapee) {
    const Best therapee = BestRun(kPeerSlowRuns, [&] { return RunProgram(TherapeeEditAndSave(inputs, inputs.jpeg)); });
    rows.push_back({"open, edit and save the JPEG, beside `rawtherapee-cli`", "0.12 of its time, 0.6 of its memory",
                    against(jpeg, therapee) + ", " + memoryAgainst(jpeg, therapee),
                    jpeg.seconds <= 0.12 * therapee.seconds && jpeg.peakMiB <= 0.6 * therapee.peakMiB});
  } else {
    peerNotes.push_back("`rawtherapee-cli` is not installed, so nothing is timed beside it.");
  }
  const std::pair<std::string, path> raws[] = {{"the 24-megapixel Bayer DNG", inputs.dng},
                                               {"the 22-megapixel CR2", inputs.cr2},
                                               {"a 24-megapixel NEF", inputs.nef}};
  for (const auto& [name, file] : raws) {
    if (!hasTherapee && !hasDarktable) break;
    const Best ours = BestRun(kSlowRuns, [&] { return RunProgram(EditAndSave(file, inputs.saved)); });
    if (hasTherapee) {
      const Best therapee = BestRun(kPeerSlowRuns, [&] { return RunProgram(TherapeeEditAndSave(inputs, file)); });
      rows.push_back({"open, edit and save " + name + ", beside `rawtherapee-cli`",
                      "0.12 of its time, 0.5 of its memory",
                      against(ours, therapee) + ", " + memoryAgainst(ours, therapee),
                      ours.seconds <= 0.12 * therapee.seconds && ours.peakMiB <= 0.5 * therapee.peakMiB});
    }
    if (hasDarktable) {
      // Its raw loader knows each model by more of its maker note than our encoders write, and refuses what it
      // cannot place.
      Best darktable;
      try {
        darktable = BestRun(kPeerSlowRuns, [&] {
          // It saves beside a file of the same name rather than over it.
          std::filesystem::remove(inputs.peerFolder / "darktable.jpg");
          return RunProgram(DarktableEditAndSave(inputs, file));
        });
      } catch (const std::runtime_error&) {
        peerNotes.push_back("`darktable-cli` refuses " + name + ", so it has no row beside it.");
        continue;
      }
      rows.push_back({"open, develop and save " + name + ", beside `darktable-cli`", "0.25 of its time",
                      against(ours, darktable) + "; it held " + Fixed(darktable.peakMiB, 0) + " MiB",
                      ours.seconds <= 0.25 * darktable.seconds});
    }
  }
  if (!hasDarktable) peerNotes.push_back("`darktable-cli` is not installed, so nothing is timed beside it.");

  std::cerr << "saving the 100-megapixel DNG\n";
  // In turn with the 24-megapixel DNG, so that both sizes meet the same load and the same state of memory: the
  // journeys before this one leave it quite unlike the one the DNG's own row met.
  const auto [huge, dngBeside] = BestRunsInTurn(kHugeRuns, [&](bool large) {
    return RunProgram(EditAndSave(large ? inputs.dng : inputs.hugeDNG, inputs.saved));
  });
  rows.push_back({"the same for 100 megapixels", "4.5 times the 24-megapixel time, and 700 MiB",
                  Fixed(huge.seconds / dngBeside.seconds, 2) + " times (" + Fixed(huge.seconds, 2) + " s against " +
                      Fixed(dngBeside.seconds, 2) + " s), and " + Fixed(huge.peakMiB, 0) + " MiB",
                  huge.seconds <= 4.5 * dngBeside.seconds && huge.peakMiB <= 700});

  std::cerr << "opening pictures in turn\n";
  std::vector<path> photographs;
  for (const path& file : test::SamplesIn("photos")) {
    if (file.extension() == ".jpg" && photographs.size() < kPicturesInTurn) photographs.push_back(file);
  }
  const auto memory = RunHelper("--in-turn", photographs);
  const double few = memory.at(0).second;
  const double many = memory.at(1).second;
  rows.push_back({"memory after opening 50 pictures in turn", "no more than after 5, within a tenth",
                  Fixed(many, 0) + " MiB after 50, " + Fixed(few, 0) + " MiB after 5", many <= 1.1 * few});

  std::cout << "# What a person waits for\n\nMeasured by journeys_bench on " << Now() << " on " << cores << " of "
            << std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)) << " processors, load average " << loadBefore
            << " before and " << LoadAverage() << " after. One unit is " << Fixed(unit * 1000)
            << " ms, djpeg's decode of the " << kLargeSize << " JPEG, upscaled from a photograph. Thumbnails are "
            << kThumbnailSide
            << " pixels; the edits are exposure 50, contrast 20, highlights -40, shadows 40, vibrance 25 and "
               "sharpen 40. This program held at most "
            << Fixed(ResidentPeakMiB(), 0) << " MiB, which bounds the memory that it can see of another.\n\n";
  PrintTable(rows);
  if (!peerNotes.empty()) std::cout << '\n';
  for (const std::string& note : peerNotes) std::cout << note << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1) {
      const Helper* helper = std::ranges::find(kHelpers, std::string_view(argv[1]), &Helper::name);
      if (helper == std::end(kHelpers) || argc < 3) throw std::runtime_error("usage: journeys_bench");
      const std::vector<path> arguments(argv + 2, argv + argc);
      helper->run(arguments);
      return 0;
    }
    if (!test::HasSamples())
      throw std::runtime_error("The journeys need the sample pictures: " + test::MissingSamples());
    return Table();
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
