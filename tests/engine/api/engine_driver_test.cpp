// The driver that tests and benchmarks use to edit without a window.

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "foundation/core/byte_order.h"
#include "foundation/host/engine_host.h"
#include "geometry/perspective/segment_detector.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace {

// Each test gets a folder of its own with a JPEG and a DNG in it, runs engine_driver as a separate
// process, and judges it by its exit status, its output and the files it leaves.
class Driver : public testing::Test {
 protected:
  // The folder member is built before this body runs, so PathOf may be used here. The scene takes
  // its width first and the photograph its height first; info reports 300 x 200 for both.
  Driver() {
    test::WriteFile(PathOf("picture.jpg"), test::JudgeEncodeJPEG(test::MakeScene(300, 200)));
    zv_host host;
    test::WriteFile(PathOf("picture.dng"), test::DNGOf(*test::Photograph(host, {200, 300}, test::SmoothScene)));
  }

  std::string PathOf(const std::string& name) const { return folder / name; }

  /// The steps are words between spaces.
  test::CommandResult Run(const std::string& steps) const {
    // The driver is looked for beside the test's own executable, so the working directory does not
    // matter, but both programs must be built into one directory.
    std::vector<std::string> command = {std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                        "engine_driver"};
    // There is no quoting, so a path with a space in it would fall apart into two arguments. An
    // empty string adds none, which runs the driver without any steps.
    std::istringstream words(steps);
    for (std::string word; words >> word;) command.push_back(word);
    return test::RunCommand(command);
  }

  test::TemporaryFolder folder;
};

// All the steps go through one run, so each works on what the steps before it left behind.
TEST_F(Driver, RunsEveryStepAndTimesIt) {
  for (const std::string picture : {"picture.jpg", "picture.dng"}) {
    const test::CommandResult run = Run("open " + PathOf(picture) +
                                        " set 95 40 blur 10 radial 0.5 0.5 0.2 0.3 60 look 5 border 3 autofix undo redo"
                                        " crop 0.1 0.1 0.9 0.8 4 rotate flip heal 0.4 0.4 0.02 view 120 pixels " +
                                        PathOf("shown.ppm") + " 100 save " + PathOf("saved.jpg") + " 9");
    ASSERT_EQ(run.status, 0) << run.output;

    std::istringstream lines(run.output);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      // The name is the text before the first tab; the pattern below depends on it, since view
      // prints two numbers and the other steps one.
      names.push_back(line.substr(0, line.find('\t')));
      EXPECT_THAT(line, testing::MatchesRegex(names.back() == "view" ? "view\t[0-9.]+\t[0-9.]+" : "[a-z]+\t[0-9.]+"));
    }
    // Compares order and count as well, so a step that printed nothing, or printed twice, would
    // fail here even with an exit status of 0.
    EXPECT_THAT(names, testing::ElementsAre("open", "set", "blur", "radial", "look", "border", "autofix", "undo",
                                            "redo", "crop", "rotate", "flip", "heal", "view", "pixels", "save"));
    const test::Bytes shown = test::ReadFile(PathOf("shown.ppm"));
    EXPECT_THAT(std::string(shown.begin(), shown.end()), testing::StartsWith("P6\n"));
    EXPECT_TRUE(test::JudgeDecodeJPEG(test::ReadFile(PathOf("saved.jpg"))).has_value());
  }
}

/// Stripes of a facade whose verticals meet above the picture, and floors across them, anti-aliased.
test::BytePicture ConvergingFacade(uint32_t width, uint32_t height) {
  // Sixteen samples a pixel, in a grid of 4 x 4.
  constexpr int32_t kSamples = 4;
  // For 480 x 360 the verticals meet at (216, -900). The point lies above row 0, so py - vy is
  // positive for each sample, and neither the division nor the logarithm below meets zero.
  const double vx = width * 0.45, vy = -2.5 * height;
  test::BytePicture picture(width, height, 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      int32_t dark = 0;
      for (int32_t s = 0; s < kSamples * kSamples; ++s) {
        const int32_t column = s % kSamples, row = s / kSamples;
        const double px = x + (column + 0.5) / kSamples, py = y + (row + 0.5) / kSamples;
        // The first value is constant along a line through the meeting point, so stripe edges are
        // straight and converge there; they repeat every 1/40 of the distance, 22.5 pixels apart
        // at the top of 360 rows and 31.5 at the bottom. The second depends on the row alone, so
        // floors are level, and the logarithm spaces them wider further down.
        const double across = (px - vx) / (py - vy) * 40, floor = std::log(py - vy) * 30;
        // A sample that lies in both a stripe and a floor counts once, so dark stays within 0 to
        // 16.
        dark += (across - std::floor(across) < 0.3) || (floor - std::floor(floor) < 0.25);
      }
      // No dark sample gives 220, eight give 140 and all sixteen give 60, so the value fits a
      // byte.
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = uint8_t(220 - 160 * dark / (kSamples * kSamples));
    }
  }
  return picture;
}

/// The largest lean from upright, in degrees, of the long near-vertical edges in the middle of a rendered picture.
double LargestLean(const test::Bytes& ppm) {
  // The text header fits well within 32 bytes, so the pixels need not be copied into the stream.
  std::istringstream header(std::string(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 32)));
  std::string magic;
  int32_t width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  // One whitespace byte ends a PPM header, and the pixels follow at once. For "P6 480 360 255"
  // with one byte between the fields, the stream stands at 14 and the pixels start at 15.
  const size_t start = size_t(header.tellg()) + 1;
  trla::GrayImage gray{width, height, std::vector<float>(size_t(width) * height)};
  // Green stands for brightness, which suffices for a gray facade; the detector's picture is
  // filled with values from 0 to 1.
  for (size_t i = 0; i < gray.pixels.size(); ++i) gray.pixels[i] = ppm[start + 3 * i + 1] / 255.0f;
  trla::SegmentDetector detector(gray);
  detector.Detect(0);
  // Stays 0 if no segment passes the filter below.
  double largest = 0;
  for (size_t i = 0; i < detector.SegmentCount(); ++i) {
    const trla::FloatPoint a = detector.seg_start[i], b = detector.seg_end[i];
    const double middle = (a.x + b.x) / 2.0;
    // The wedges that a strong correction uncovers lie along the sides.
    if (std::abs(b.y - a.y) < height / 4.0 || middle < width * 0.25 || middle > width * 0.75) continue;
    // The filter has left a rise of at least a quarter of the height, so this does not divide by
    // zero. Swapping the two ends changes both signs and gives the same lean. A run of 7 over a
    // rise of 100 is about 4 degrees.
    largest = std::max(largest, std::abs(std::atan((b.x - a.x) / (b.y - a.y))) * 180 / std::numbers::pi);
  }
  return largest;
}

TEST_F(Driver, StraightensVerticalsByTheTrulineMode) {
  test::WriteFile(PathOf("facade.jpg"), test::JudgeEncodeJPEG(ConvergingFacade(480, 360)));
  // Each call starts a new process on the same file, so no setting carries over from one render to
  // the next. The status is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  const auto render = [&](const std::string& steps, const std::string& name) {
    const test::CommandResult run = Run("open " + PathOf("facade.jpg") + steps + " pixels " + PathOf(name) + " 480");
    EXPECT_EQ(run.status, 0) << run.output;
    return test::ReadFile(PathOf(name));
  };
  const test::Bytes plain = render("", "plain.ppm");
  // Makes sure that there is something to straighten, or the limit of 1 degree below would prove
  // nothing. In the 480 x 360 facade a line through (360, 180) leans by atan(144 / 1080), about
  // 7.6 degrees.
  EXPECT_GT(LargestLean(plain), 4);
  // Mode 0 must match an untouched picture byte for byte.
  EXPECT_EQ(render(" set 91 0", "off.ppm"), plain);
  const test::Bytes vertical = render(" set 91 4", "vertical.ppm");
  // The calibration's priors on the angles hold a steep tilt back by a little.
  EXPECT_LT(LargestLean(vertical), 1);
  // A second process must arrive at the same bytes, so the correction may not depend on chance or
  // on earlier runs.
  EXPECT_EQ(render(" set 91 4", "again.ppm"), vertical);
  // Changing the mode within one run must not leave the result of mode 4 standing.
  EXPECT_NE(render(" set 91 4 set 91 3", "level.ppm"), vertical);
}

/// The DNG's camera sees white as (0.5, 1, 0.625), so its multipliers are 2 and 1.6.
TEST_F(Driver, TellsTheResultCameraSizeWhiteAndProfileOfAFile) {
  // A mosaic marked as VC-5 coded, which the engine does not decode.
  test::WriteFile(PathOf("coded.dng"),
                  test::TiffBuilder().Finish(test::MinimalDNG()
                                                 .Set(kTagCompression, kTypeShort, {kCompressionVC5})
                                                 .SetText(kTagMake, "Acme")
                                                 .SetText(kTagModel, "Cine 2")));
  // A mosaic of a Kodak DC50, whose raw files no reader reads, and a file of the length of a Kodak C330's sensor dump.
  test::WriteFile(PathOf("camera.kdc"),
                  test::TiffBuilder().Finish(test::MinimalDNG()
                                                 .Remove(kTagDNGVersion)
                                                 .SetText(kTagMake, "EASTMAN KODAK COMPANY")
                                                 .SetText(kTagModel, "KODAK DC50 ZOOM DIGITAL CAMERA")));
  // The bytes are all alike, so the content offers nothing but its length to know the file by.
  test::WriteFile(PathOf("sensor.raw"), test::Bytes(2247168, 0x60));
  // A file that info cannot open is reported in its line and does not end the run, so one run
  // covers all six and still exits with 0.
  const test::CommandResult run =
      Run("info " + PathOf("picture.jpg") + " info " + PathOf("picture.dng") + " info " + PathOf("missing.jpg") +
          " info " + PathOf("coded.dng") + " info " + PathOf("camera.kdc") + " info " + PathOf("sensor.raw"));
  ASSERT_EQ(run.status, 0) << run.output;
  // The pattern must match the whole output. The fields are step, time, result, camera, size,
  // white and profile; a dash stands for a white or profile that the file does not give.
  EXPECT_THAT(run.output,
              testing::MatchesRegex("info\t[0-9.]+\t0 opened\t\t300 x 200\tas shot -\tprofile -\n"
                                    "info\t[0-9.]+\t0 opened\t[^\t]*\t300 x 200\tas shot 2.000 1.600\t"
                                    "profile \"Test profile\", measured\n"
                                    "info\t[0-9.]+\t-99999 failed: File not found\t\t0 x 0\tas shot -\tprofile -\n"
                                    "info\t[0-9.]+\t-99998 refused: VC-5 compression is not supported "
                                    "\\(Acme Cine 2\\)\\.\tAcme Cine 2\t0 x 0\tas shot [^\t]*\t"
                                    "profile [^\n]*\n"
                                    "info\t[0-9.]+\t-99998 refused: Kodak's raw files of the DC25, DC40, "
                                    "DC50 and DC120 are not supported \\(Kodak DC50\\)\\.\tKodak DC50\t"
                                    "0 x 0\tas shot -\tprofile -\n"
                                    "info\t[0-9.]+\t-99998 refused: Headerless raw files, such as the Kodak "
                                    "EasyShare C330's, are not supported\\.\t\t0 x 0\tas shot -\t"
                                    "profile -\n"));
}

/// Probe reads no pixels, so a file cut inside its pixels opens, and what fails says why, as info does after reading
/// the pixels.
TEST_F(Driver, ProbesAFileWithoutItsPixelsAndTellsTheEngineReasonForAFailure) {
  // The same cut file goes to info, which must fail on it, and to probe, which must open it.
  test::Bytes cut = test::ReadFile(PathOf("picture.dng"));
  cut.resize(cut.size() / 2);
  test::WriteFile(PathOf("cut.dng"), cut);
  test::WriteFile(PathOf("garbage.bin"), test::Bytes(500, 7));
  // A camera's mosaic cut inside its directory, and one that has lost its model.
  const auto mosaic = test::MinimalDNG().Remove(kTagDNGVersion).SetText(kTagMake, "NIKON CORPORATION");
  // The model is set on a copy, so that mosaic itself stays without one for modelless.nef.
  test::Bytes directoryCut = test::TiffBuilder().Finish(test::TiffDirectory(mosaic).SetText(kTagModel, "NIKON D70"));
  // Three quarters keep enough of the file for its make and model to be read: the line expected
  // for it still names the Nikon D70.
  directoryCut.resize(directoryCut.size() * 3 / 4);
  test::WriteFile(PathOf("cut.nef"), directoryCut);
  test::WriteFile(PathOf("modelless.nef"), test::TiffBuilder().Finish(mosaic));
  const test::CommandResult run =
      Run("info " + PathOf("cut.dng") + " probe " + PathOf("cut.dng") + " probe " + PathOf("garbage.bin") + " probe " +
          PathOf("missing.jpg") + " probe " + PathOf("cut.nef") + " probe " + PathOf("modelless.nef"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, testing::MatchesRegex("info\t[0-9.]+\t-99999 failed: A tile lies outside the file\t[^\n]*\n"
                                                "probe\t[0-9.]+\t0 opened\t[^\t]*\t300 x 200\t"
                                                "as shot 2.000 1.600\tprofile \"Test profile\", measured\n"
                                                "probe\t[0-9.]+\t-99999 failed: The file is not a picture that "
                                                "can be opened\t\t0 x 0\tas shot -\tprofile -\n"
                                                "probe\t[0-9.]+\t-99999 failed: File not found\t[^\n]*\n"
                                                "probe\t[0-9.]+\t-99999 failed: The file is cut short\tNikon D70\t"
                                                "[^\n]*\n"
                                                "probe\t[0-9.]+\t-99999 failed: The file names no camera\t"
                                                "NIKON CORPORATION\t[^\n]*\n"));
}

TEST_F(Driver, SaysWhatTheSystemSaidOfWhatIsNoFileAndHowLargeAPictureTooLargeIs) {
  // A named pipe that no one writes to, which must not be waited for, a socket and a link to itself.
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {.sun_family = AF_UNIX};
  // copy writes no terminator, but the initialiser above zeroed the rest of the address and the
  // limit leaves the last byte alone, so the path ends in a zero.
  PathOf("socket.jpg").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The target is relative and resolves in the link's own folder, back to the link.
  std::filesystem::create_symlink("loop.nef", PathOf("loop.nef"));
  test::Bytes huge = test::ReadFile(PathOf("picture.jpg"));
  // FF C0 marks a baseline JPEG's frame header. Two bytes of marker, two of length and one of
  // precision come before the height and the width, two bytes each, so a single store at +5 sets
  // both to 0xFFDC, 65500.
  const size_t frame = AsText(huge).find("\xFF\xC0");
  StoreBigEndian(&huge[frame + 5], 0xFFDCFFDCu);
  test::WriteFile(PathOf("huge.jpg"), huge);

  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"pipe", "-99999 failed: Not a file"},
      {"socket.jpg", "-99999 failed: Not a file"},
      {"loop.nef", "-99999 failed: Too many levels of symbolic links"},
      {"huge.jpg",
       "-99997 too large: The picture is 65500 x 65500 pixels; the editor opens up to 65000 a side and "
       "1073 million in all"},
  };
  for (const auto& c : cases) {
    const test::CommandResult run = Run("info " + PathOf(c.name) + " probe " + PathOf(c.name));
    ASSERT_EQ(run.status, 0) << run.output;
    // info and probe must report the same here, so one pattern serves both. The result goes into
    // it unescaped, so a case whose text has characters special to a regular expression would need
    // them escaped.
    const std::string line = std::string("\t[0-9.]+\t") + c.result + "\t\t0 x 0\tas shot -\tprofile -\n";
    EXPECT_THAT(run.output, testing::MatchesRegex("info" + line + "probe" + line)) << c.name;
  }
  close(socket);
}

TEST_F(Driver, SaysWhyAStepFailedAndHowToUseIt) {
  const test::CommandResult missing = Run("open " + PathOf("missing.jpg") + " save " + PathOf("saved.jpg") + " 9");
  // Status 1 means that a step failed, and 2, further down, that the command line itself was
  // wrong.
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.output, testing::HasSubstr("open: load result -99999"));
  // The failed open ends the run, so the save after it writes nothing.
  EXPECT_FALSE(std::filesystem::exists(PathOf("saved.jpg")));

  // A quality of another scale is named as such, not as a save that failed.
  const test::CommandResult percent = Run("open " + PathOf("picture.jpg") + " save " + PathOf("saved.jpg") + " 90");
  EXPECT_EQ(percent.status, 1);
  EXPECT_THAT(percent.output, testing::HasSubstr("the quality of a save is 0 to 12"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("saved.jpg")));

  // In turn: no steps, a missing path, a missing value, a word where a number belongs, an unknown
  // step, and an option with no steps after it.
  for (const std::string wrong : {"", "open", "set 95", "set exposure 1", "sharpen 1", "--portable"}) {
    EXPECT_EQ(Run(wrong).status, 2) << wrong;
  }
  EXPECT_THAT(Run("").output, testing::HasSubstr("--portable"));
}

// The vector forms of the kernels may round differently from the portable routines, but no more than that shows.
TEST_F(Driver, ShowsNearlyTheSamePictureWithThePortableKernelsAlone) {
  for (const std::string picture : {"picture.jpg", "picture.dng"}) {
    const std::string steps =
        "open " + PathOf(picture) +
        " set 95 40 set 100 30 set 6 20 blur 10 radial 0.5 0.5 0.2 0.3 60 look 5 view 120 pixels ";
    // The kernels are chosen for a whole process, so the two pictures come from two runs with the
    // same steps.
    ASSERT_EQ(Run(steps + PathOf("vector.ppm") + " 100").status, 0);
    ASSERT_EQ(Run("--portable " + steps + PathOf("portable.ppm") + " 100").status, 0);
    const test::Bytes vector = test::ReadFile(PathOf("vector.ppm"));
    const test::Bytes portable = test::ReadFile(PathOf("portable.ppm"));
    // The loop below indexes both files by the length of the first, so a difference in size has to
    // stop the test here.
    ASSERT_EQ(vector.size(), portable.size());
    int largest = 0;
    // Bytes widen to int before the subtraction, so 3 - 5 gives -2 and not 254.
    for (size_t i = 0; i < vector.size(); ++i) largest = std::max(largest, std::abs(vector[i] - portable[i]));
    EXPECT_LE(largest, 2) << picture;
  }
}

}  // namespace
