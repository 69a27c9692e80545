/*
 * Holds one table of kernel calls with the images, tables and parameters that they need, so that
 * different checks can run the same calls. A Workspace owns the memory; each entry of kKernelCalls
 * names a kernel, carries traits and has a function that runs it on a workspace over the area in
 * its size. Results land in the images whose names end in Out, which Destinations can keep and put
 * back, as many kernels also read them. Kernels that take a single row are called once for each
 * row, and those that return sums or answers have small functions of their own.
 */
#pragma once

#include <algorithm>
#include <numeric>

#include "engine/kernels/samples.h"
#include "foundation/math/matrix.h"
#include "kernels/kernel_suite.h"

// A typical call of the kernels, for the checks that all of them must pass and for the benchmark.
namespace test {

/// Sources, and destinations that also serve as the images of kernels that work in place. Short names, as each
/// appears in a hundred calls: f for float, s for signed 16-bit, u for unsigned 16-bit, b for bytes.
struct Workspace {
  // Fills the sources and the destinations with random samples, as kernels that work in place read
  // their destination too. The second argument of Random differs from image to image. The numbers
  // of planes follow from the calls below: the aberration studies read f up to plane 6, and
  // SharpenDetail16 reads six planes of s. A call that needs a further plane must raise the number
  // here.
  explicit Workspace(AreaSize largest)
      : size(largest),
        f(Random<float>(7, 1, largest)),
        fOut(Random<float>(6, 2, largest)),
        s(Random<int16_t>(6, 3, largest)),
        sOut(Random<int16_t>(3, 4, largest)),
        u(Random<uint16_t>(6, 5, largest)),
        uOut(Random<uint16_t>(4, 6, largest)),
        b(Random<uint8_t>(3, 7, largest)),
        bOut(Random<uint8_t>(3, 8, largest)),
        codes(Samples<int16_t>(largest).Randomize(0, 4)),
        positions(largest, 2),
        scratch(largest.fCols) {
    // Plane 0 holds the row to read and plane 1 the column. Rows keep a fraction of 0.3, while
    // columns fall behind by 0.03 for each pixel, so column 10 reads from 9.7 and column 100 from
    // 97. That takes a warp through many different fractions within a single row.
    positions.Set([](int y, int) { return y + 0.3; }, 0).Set([](int, int x) { return x * 0.97; }, 1);
    // Filled from the back, so that entry i holds 65535 - i: entry 0 is 65535 and the last one is
    // 0. A kernel that forgets the lookup, or looks up twice, gives a different result.
    std::iota(levels.rbegin(), levels.rend(), 0);
    // The cast keeps the low 16 bits, so entry 9362 holds 65537 - 65536 = 1. No entry equals the
    // one in levels: that would need 8 * level to leave the remainder 65532 modulo 65536, which is
    // no multiple of 8. A kernel that takes one table for the other therefore differs at every
    // level.
    for (size_t level = 0; level < otherLevels.size(); ++level)
      otherLevels[level] = static_cast<uint16_t>(level * 7 + 3);
    // Unlike any high byte, so that a kernel that reads the level in place of the entry fails.
    for (size_t level = 0; level < bytes.size(); ++level) bytes[level] = static_cast<uint8_t>(level * 37 + 11);
  }

  /// Calls `body(y)` for the kernels that take one row.
  template <typename Body>
  void EachRow(Body body) {
    // Reads the row count from size, so an area without rows makes no call at all.
    for (int y = 0; y < static_cast<int>(size.fRows); ++y) body(y);
  }

  /// A source for the warps, which includes the margin.
  template <typename T>
  WarpSource<T> Warped(Samples<T>& samples) {
    // The pointer moves to the corner of the margin and the rectangle begins at the same place, so
    // that position (0, 0) still means the first sample of the image. If one changed without the
    // other, every sample would be read from a shifted place. The rectangle follows the image's
    // own size rather than the workspace's, so a smaller area under test can still read from the
    // whole source.
    constexpr int kMargin = Samples<T>::kMargin;
    const AreaSize whole = samples.Size();
    return {samples.From(0).At(-kMargin, -kMargin),
            dng_rect(-kMargin, -kMargin, whole.fRows + kMargin, whole.fCols + kMargin)};
  }

  /// The area rounded down to whole 2 x 2 blocks.
  AreaSize Even() const { return {size.fRows & ~1u, size.fCols & ~1u}; }

  // The area that the calls cover. It starts as the size the images were made for and must not
  // grow beyond it, since the images and scratch keep the lengths they were given in the
  // constructor.
  AreaSize size;
  Samples<float> f, fOut;
  Samples<int16_t> s, sOut;
  Samples<uint16_t> u, uOut;
  Samples<uint8_t> b, bOut;
  // Small random codes, drawn with the bounds 0 and 4, for the kernels that expect edge or
  // direction codes where others take samples.
  Samples<int16_t> codes;
  // Row positions in plane 0 and column positions in plane 1, the source coordinates of the
  // WarpResample calls.
  Samples<float> positions;
  // Working memory of one row for the wavelet kernels. Its contents are no result, and
  // Destinations does not keep them.
  std::vector<float> scratch;

  // Has an entry for each 16-bit value, so no sample can index past the end. Other calls borrow
  // the front of the same table: TableMatrix8To16 takes 256 entries, and the dither pattern 128 x
  // 128 = 16384.
  std::vector<uint16_t> levels = std::vector<uint16_t>(65536);
  /// For the kernels that take two tables.
  std::vector<uint16_t> otherLevels = std::vector<uint16_t>(65536);
  // One byte for each 16-bit level, which is the length that PackBGRA16Mapped needs to look up any
  // sample.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(65536);
  // The warps see this as 32 rows of 512 weights, each row split into 32 blocks of 16. The 16
  // weights of a block add up to 1, so a flat image stays flat. The resampling calls take only 8
  // or 4 weights at a time, which add up to 1/2 or 1/4.
  std::vector<float> floatWeights = std::vector<float>(32 * 32 * 16, 1.0f / 16);
  // The same layout in fixed point: the 16 weights of a block add up to 16 * 1024 = 16384, which
  // stands for 1.
  std::vector<int16_t> fixedWeights = std::vector<int16_t>(32 * 32 * 16, 1024);
  /// Of both signs and different in every block, small enough that no window's sum leaves 32 bits.
  std::vector<int16_t> mixedWeights = [] {
    // The multiplier ends in the bits 0x9B1 = 2481, so weight 0 is -2048 and weight 1 is 2481 -
    // 2048 = 433. As the multiplier is odd, any 4096 weights in a row take each value from -2048
    // to 2047 once. Sixteen of them times samples of up to 32768 reach at most 16 * 2048 * 32768 =
    // 2^30, which leaves room in a signed 32-bit sum. Larger weights would need that bound worked
    // out again.
    std::vector<int16_t> weights(32 * 32 * 16);
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<int16_t>(int(i * 2654435761u % 4096) - 2048);
    return weights;
  }();
  // Long enough for both uses: the radial warps pass 8191, the last index, and LocalBalance takes
  // the first 9 x 9 x 9 = 729 entries as a cube.
  std::vector<float> ratios = std::vector<float>(8192, 0.99f);
  /// A float for each 16-bit level.
  std::vector<float> levelValues = std::vector<float>(65536, 0.25f);
  // The calls describe the table as 90 x 16, or 90 x 16 x 8, while the memory holds 91 in place of
  // 90. All entries are alike, so the result of a lookup does not depend on where it falls.
  std::vector<HueSatEntry> hueSat = std::vector<HueSatEntry>(91 * 16 * 8, {0.1f, 1.1f, 0.9f});
  // A rising curve through (0, 0), (0.5, 0.75) and (1, 1), which keeps both ends and lifts what
  // lies between.
  dng_1d_table table = TableOf([](double x) { return x * (2 - x); });
  // Points into the memory of table, so table has to be declared first: members are initialised in
  // the order of their declaration. The calls take the workspace by reference, and a copy of it
  // would keep a view into the table of the original.
  CurveView curve{table.Table(), table.Count()};
  // Each row adds up to 1, so equal channels stay equal: grey 0.5 stays 0.5 in all three.
  dng_matrix_3by3 matrix{0.8, 0.1, 0.1, 0.2, 0.9, -0.1, 0, 0.1, 0.9};
  // A view into levels as 128 rows of 128, with the mask 127 and the offsets 5 and 120. It is made
  // before the constructor fills levels, but reads the same memory later. Pixel (0, 0) uses row 5
  // and column 120, which is entry 760 with the value 64775; from column 8 on the pattern wraps
  // round to its first column.
  DitherPattern dither{{levels.data(), 128}, 127, 5, 120};
};

/// What the kernels write into a workspace, kept to compare or to restore.
struct Destinations {
  // Copies all four destination images whole. The sources need no copy, as the calls in the table
  // write to none of them.
  explicit Destinations(const Workspace& w) : f(w.fOut), s(w.sOut), u(w.uOut), b(w.bOut) {}

  /// Keeps what the workspace holds now, in the memory that this already has.
  void Take(const Workspace& w) {
    f = w.fOut;
    s = w.sOut;
    u = w.uOut;
    b = w.bOut;
  }

  // Lets calls be compared on equal terms: a kernel that works in place starts from what the one
  // before it left, so the destinations have to be put back before the next run that is to be
  // compared. Sources, tables and scratch are left as they are.
  void RestoreTo(Workspace& w) const {
    w.fOut = f;
    w.sOut = s;
    w.uOut = u;
    w.bOut = b;
  }

  Samples<float> f;
  Samples<int16_t> s;
  Samples<uint16_t> u;
  Samples<uint8_t> b;
};

// Bits to be joined with |, which is why KernelCall keeps them in an int. kPlain is 0 and so
// cannot be tested for with &; a call is plain when no other bit is set.
enum CallTraits {
  kPlain = 0,
  /// A default render or a slider depends on it.
  kHot = 1,
  /// What a column receives depends on the width of the area.
  kWholeRow = 2,
};

// One entry of the table. The name is for people to read and is no key: ConvolveRowsSymmetric16,
// for instance, appears three times with taps of different lengths. The function is a plain
// pointer, so it can capture nothing and has to find everything it needs in the workspace or among
// the constants below.
struct KernelCall {
  const char* fName;
  int fTraits;
  void (*fRun)(Workspace&);
};

// In a symmetric filter the first tap is the centre and each other one counts on both sides: 4096
// + 2 * (3072 + 2048 + 512 + 512) = 16384, which stands for 1 here. The short taps below come to
// the same sum, 12288 + 2 * 2048.
constexpr std::array<int16_t, 5> kFixedTaps{4096, 3072, 2048, 512, 512};
/// Shorter and longer than `kFixedTaps`, for the filters that take short ones a way of their own.
constexpr std::array<int16_t, 2> kShortTaps{12288, 2048};
// These come to 4096 + 2 * 8192 = 20480, a gain of 1.25 on the scale of the other two, and reach
// seven samples to either side.
constexpr std::array<int16_t, 8> kLongTaps{4096, 2048, 1536, 1024, 768, 512, 256, 2048};
// The symmetric sum is 0.25 + 2 * 0.375 = 1, and each tap is an exact binary fraction, so the taps
// themselves bring in no rounding.
constexpr std::array kFloatTaps{0.25f, 0.1875f, 0.125f, 0.03125f, 0.03125f};
// The ll suffix matters: 15 << 28 is 4,026,531,840, more than a 32-bit int can hold, and a shift
// by 50 needs 64 bits in any case.
constexpr ResamplePositions kPositions{1ll << 30, 15ll << 28, 0, 1ll << 50};
// The coefficients count in units of 1/4096, as the 12 at the end gives the fraction bits. Each
// row adds up to 4096, for example 7000 - 2000 - 904, so a neutral pixel stays neutral. Keep that
// sum when changing a coefficient.
constexpr FixedMatrix<3> kFixedMatrix{{{{7000, -2000, -904}, {-500, 5000, -404}, {100, -1500, 5496}}}, 12};
// The matrix above for four channels: the 5000 of the middle row is shared out as 2500 for the
// second channel and 2500 for the fourth, so the rows still add up to 4096.
constexpr FixedMatrix<4> kFixedMatrix4{{{{7000, -2000, -904, 0}, {-500, 2500, -404, 2500}, {100, -1500, 5496, 0}}}, 12};
// The rows of the matrix add up to 1, as 1.5 - 0.3 - 0.2 does. The version for four channels
// splits the 1.2 of the middle row into 0.6 and 0.6 and takes one more balance factor.
constexpr CameraToRGB32Params<3> kCamera{
    {2, 1.5f}, 0.9f, 0.8f, {{{1.5f, -0.3f, -0.2f}, {-0.1f, 1.2f, -0.1f}, {0, -0.4f, 1.4f}}}};
constexpr CameraToRGB32Params<4> kCamera4{
    {2, 1.5f, 1.1f}, 0.9f, 0.8f, {{{1.5f, -0.3f, -0.2f, 0}, {-0.1f, 0.6f, -0.1f, 0.6f}, {0, -0.4f, 1.4f, 0}}}};
// The full set, with both amounts and the strength other than zero, so that no term of the map
// drops out. The two sets below are made from it and follow any change to the rest of its values.
constexpr ToneMapParams kToneMap{.fLogOffset = 1e-4f,
                                 .fBlackLog = -12,
                                 .fMid = -3,
                                 .fAmountA = 0.6f,
                                 .fAmountB = -0.4f,
                                 .fStrength = 0.5f,
                                 .fLift = 0.7f,
                                 .fPosition = {{0.1f, 0.8f}, {0.2f, 1.1f}},
                                 .fBase = {{0.9f, -0.3f}, {0.8f, -0.6f}},
                                 .fFade = 0.5f,
                                 .fFloor = 1e-6f};
// Keeps fAmountA at 0.6 and sets the other amount and the strength to zero, for the shorter way
// that the map takes when only one end is moved.
constexpr ToneMapParams kShadowsAlone = [] {
  ToneMapParams params = kToneMap;
  params.fAmountB = params.fStrength = 0;
  return params;
}();
// The counterpart, which keeps fAmountB at -0.4. The limited 16-bit map runs with it too.
constexpr ToneMapParams kHighlightsAlone = [] {
  ToneMapParams params = kToneMap;
  params.fAmountA = params.fStrength = 0;
  return params;
}();
// Differs from the next constant only in the sign of the amount. The sign has to suit the kernel:
// DehazePositive32 and its 16-bit form get this one, DehazeNegative32 and its 16-bit form the
// other.
constexpr DehazeParams kClearing{{0.9f, 0.8f, 0.7f}, 0.5f};
constexpr DehazeParams kHazing{{0.9f, 0.8f, 0.7f}, -0.5f};
constexpr RangeSmoothParams kRangeSmooth{3, {-20, -30, -40}};
constexpr LevelRamps kRamps{4, 0, -4, 4};
constexpr WarpBounds kWarpBounds{{-5, -5}, {500, 500}};
constexpr EllipseFrame kFrame{300, 300, -3, -12};
constexpr QuadraticForm kForm{1e-5f, 4e-6f, 1e-5f, -3, -12};
constexpr SharpenKernelParams kSharpen{true, 0.2f, 0.5f, 0.3f, 1.5f, 0.4f, 0.6f, 3, 0.25f, 0.1f, 0.7f, 0.2f, 5};
constexpr RangeMaskSample kColorSample{{0.1f, 0.3f, 0.5f, 0.7f, 0.9f},
                                       {0.4f, 0.5f, 0.6f, 0.5f, 0.4f},
                                       {0.5f, 0.5f, 0.4f, 0.3f, 0.3f},
                                       {0.1f, 0.2f, 0.2f, 0.1f, 0.1f},
                                       5,
                                       6};
// The same colour sample fills all five places.
constexpr zv_range_mask_kernel_params kRange{
    {kColorSample, kColorSample, kColorSample, kColorSample, kColorSample}, 0.2f, 0.6f, 5, 4};

// The number of channels cannot be deduced from the argument, so callers write it out, as in
// LocalBalance<3>(w). The result refers to planes 4 and 5 of f and to the ratios, so it is valid
// only as long as the workspace. The ratios are read as a cube with steps of 9 and 81, whose last
// index on each axis is 8.
template <size_t kChannels>
LocalWhiteBalance<kChannels> LocalBalance(Workspace& w) {
  return {w.f[4], w.f[5], StackView<float>{w.ratios.data(), 9, 81}, 8};
}

// Collects three rows for each of the first kPlanes planes of u, for kernels that look at several
// planes at once. StaggeredDirectionVotes16 asks for six, which is all that u has, so a larger
// number would need more planes there.
template <size_t kPlanes>
std::array<ThreeRows, kPlanes> Windows(Workspace& w, int y) {
  std::array<ThreeRows, kPlanes> windows;
  for (size_t k = 0; k < kPlanes; ++k) windows[k] = w.u.Window<3>(y, k);
  return windows;
}

// Shared by the 16-bit and the 32-bit radial warp. T ties the source, the destination and the
// weights together, so 16-bit images go with the fixed-point weights and floats with the float
// ones. The destination covers the area under test, while the source brings its margin along.
template <typename T>
void CallRadialWarp(Workspace& w, auto kernel, Samples<T>& src, Samples<T>& dst, const std::vector<T>& weights) {
  // All three planes share one table of ratios, and the 8191 below is the last index of its 8192
  // entries. A shorter table needs a smaller number there.
  const std::array<const float*, 3> ratios{w.ratios.data(), w.ratios.data(), w.ratios.data()};
  kernel(w.Warped(src), dst, {dng_rect(0, 0, w.size.fRows, w.size.fCols), ratios, 8191, 0.1f, 1, {-1, -1}},
         {weights.data(), 4, 32, 512, 16});
}

/// Leaves a study's sums in the first row of the float destination, as far as the area reaches, where they are
/// compared.
template <size_t kSets>
void KeepSums(Workspace& w, const std::array<AberrationSums, kSets>& sums) {
  // With no rows there is no first row to write to, and whatever the sums hold is left out.
  if (w.size.fRows == 0) return;
  std::array<float, 8 * kSets> values;
  // Each set takes eight places, four shifts and then four weights, so six sets need 48 floats.
  for (size_t set = 0; set < kSets; ++set) {
    std::copy(sums[set].fShifts.begin(), sums[set].fShifts.end(), &values[8 * set]);
    std::copy(sums[set].fWeights.begin(), sums[set].fWeights.end(), &values[8 * set + 4]);
  }
  // A narrow area keeps only the front of the list: at 20 columns, sets 0 and 1 are whole and set
  // 2 has its shifts alone. Differences in the later sets show only in wider areas.
  std::copy_n(values.begin(), std::min<size_t>(values.size(), w.size.fCols), w.fOut.Rows<1, float>()[0]);
}

// Feeds the rows one after another into the same six sets of sums and stores them after the last
// row, as the kernel itself writes no image. Colours come from planes 0 to 3 of f and gradients
// from planes 4 to 6; the same gradients serve for both directions, and the weights reuse planes 0
// and 1.
inline void CallAberrationStudy(Workspace& w) {
  std::array<AberrationSums, 6> sums;
  w.EachRow([&](int y) {
    const auto gradients = w.f.Rows<3, const float>(y, 4);
    gAberrationKernels.StudyCAAccumulate4({.fColors = w.f.Rows<4, const float>(y),
                                           .fGradientsX = gradients,
                                           .fGradientsY = gradients,
                                           .fWeights = w.f.Rows<2, const float>(y),
                                           .fCount = w.size.fCols,
                                           .fBasis = {1, 2, 3, 4},
                                           .fX = 9},
                                          {0, 1, 100, 0.01f}, sums);
  });
  KeepSums(w, sums);
}

// The study for three colours, with four sets of sums in place of six, since there are two
// gradient planes and not three. Here no plane is used twice except for the gradients in both
// directions: colours take planes 0 to 2, gradients 3 and 4, weights 5 and 6. It also passes steps
// for the basis and a row position, which the other study does not have.
inline void CallAberrationStudy3(Workspace& w) {
  std::array<AberrationSums, 4> sums;
  w.EachRow([&](int y) {
    const auto gradients = w.f.Rows<2, const float>(y, 3);
    gAberrationKernels.StudyCAAccumulate3({.fColors = w.f.Rows<3, const float>(y),
                                           .fGradientsX = gradients,
                                           .fGradientsY = gradients,
                                           .fWeights = w.f.Rows<2, const float>(y, 5),
                                           .fCount = w.size.fCols,
                                           .fBasis = {1, 2, 3, 4},
                                           .fBasisSteps = {0.01f, -0.02f, 0, 0.03f},
                                           .fX = 9,
                                           .fY = -3},
                                          {0, 1, 100, 0.01f}, sums);
  });
  KeepSums(w, sums);
}

// Two grids of 2 x 3 shifts, one after the other. ShiftPositionsByGrid32 gets the start of the
// second as kGridShifts + 6, so a change to the shape of a grid must change that offset too.
inline const float kGridShifts[12] = {0.5f, -1, 2, 0.25f, 0, -0.75f, 1.5f, 3, -2, 0.125f, 1, -0.5f};

/// The routines that only answer a question, for the sanitizers to watch at every width.
inline void CallQueries(Workspace& w) {
  const AreaSize size = w.size;
  // A single plane of rows and columns. The first axis has a count of 1, so its step of 0 is never
  // taken.
  const StridedBlock block{{1, size.fRows, size.fCols}, {0, int32_t(w.b[0].fRowStep), 1}};
  // Looks at the floats as words, since the kernels for constant areas and maxima of 32 bits work
  // on the bits.
  const PlaneView<const uint32_t> words = w.f[0].As<uint32_t>();
  // Nothing here reaches a destination image, so a comparison of destinations has nothing to see.
  // Storing the answers in volatile objects gives each one a use, and with it the reads that the
  // sanitizers are to watch.
  const volatile bool answers[] = {
      gFillKernels.AreaIsConstant8(w.b, size, w.b(0, 0)), gFillKernels.AreaIsConstant32(words, size, words(0, 0)),
      gStatisticsKernels.AnyBothNonZero16(w.s[0], w.s[1], size), gStatisticsKernels.MaxValue8(&w.b(0, 0), block) > 0,
      gStatisticsKernels.MaxValue32(&words(0, 0), block) > 0};
  // Made once and kept between calls, so the 65536 counters are not allocated each time. They go
  // on adding up from call to call, which does no harm as nobody reads them.
  static std::vector<int32_t> counts(65536);
  gStatisticsKernels.Histogram16(w.u, size, std::span(counts).first<65536>());
  std::array<float, 3> sharpness{};
  gRangeMaskKernels.ColorSpreadInEllipse32(w.f, size, kFrame, {0.5f, 0.4f, 0.3f}, sharpness);
  const volatile auto sums =
      std::tuple(gWhiteBalanceKernels.SumUnclipped16(w.u, size, 64511),
                 gWhiteBalanceKernels.SumUnclipped4Planes16(w.u, size, 64511),
                 gWhiteBalanceKernels.SumUnclippedMinWeighted16(w.u, size, 64511),
                 gWhiteBalanceKernels.SumUnclippedMaskWeighted16(w.u, w.u.From(3), size, 64511),
                 gWhiteBalanceKernels.SumUnclippedMaskWeighted4Planes16(w.u, w.u.From(3), size, 64511));
  (void)answers;
  (void)sums;
}

/// A square block, as its transpose must fit the same area.
inline AreaSize SquareArea(const Workspace& w) {
  // An area of 24 x 100 becomes 24 x 24: its full transpose would need 100 rows, which the
  // destination does not have. If either side is 0, the square is empty.
  const uint32_t side = std::min(w.size.fRows, w.size.fCols);
  return {side, side};
}

// clang-format off
#define CALL(family, kernel, traits, ...) \
  {#family "/" #kernel, traits, [](Workspace& w) { g##family##Kernels.kernel(__VA_ARGS__); }}
// Like CALL, but runs the kernel once for each row. The arguments are pasted into the lambda and
// evaluated there, which is why they can use w, and here also y, without declaring them. Being
// variadic, both macros let braced lists with commas through. The lambdas capture nothing, as fRun
// requires, and look the kernel up in its global table at each run, so an entry follows whichever
// setup is in force.
#define ROWS(family, kernel, traits, ...) \
  {#family "/" #kernel, traits, \
   [](Workspace& w) { w.EachRow([&](int y) { g##family##Kernels.kernel(__VA_ARGS__); }); }}

// To add an entry, write only to images ending in Out, as the others are not restored. Kernels
// that join planes into one row get a third or a quarter of the columns: 100 columns make 33
// pixels of three samples, which fill 99. Kernels that need whole pairs take Even(), and those
// that halve get half the size as destination. Where four values such as {w.u, w.uOut, 0, 0x8000}
// are passed, the last two differ so that levels go in and signed samples come out, or the
// reverse.
inline const KernelCall kKernelCalls[] = {
  CALL(Conversion, ToggleSigned16, kHot, w.uOut, w.size, 1),
  CALL(Conversion, PinToUnitRange32, kHot, w.fOut, w.size, 1),
  CALL(Conversion, Convert8ToS16, kHot, w.b, w.sOut, w.size, 1),
  CALL(Conversion, Convert8To16, kPlain, w.b, w.uOut, w.size, 2),
  CALL(Conversion, ConvertS16To8, kHot, w.s, w.bOut, w.size, 1),
  CALL(Conversion, Convert16To8, kPlain, w.u, w.bOut, w.size, 2),
  CALL(Conversion, DitherS16To8, kHot, w.s, w.bOut, w.size, 1, w.dither),
  CALL(Conversion, Dither16To8, kPlain, w.u, w.bOut, w.size, 2, w.dither),
  CALL(Conversion, Convert8To32, kHot, w.b, w.fOut, w.size, 1, 255),
  CALL(Conversion, ConvertS16To32, kHot, w.s, w.fOut, w.size, 1, 65535),
  CALL(Conversion, Convert16To32, kPlain, w.u, w.fOut, w.size, 2, 65535),
  CALL(Conversion, Convert32To8, kHot, w.f, w.bOut, w.size, 1, 255),
  CALL(Conversion, Dither32To8, kHot, w.f, w.bOut, w.size, 1, 255, w.dither),
  CALL(Conversion, Convert32ToS16, kHot, w.f, w.sOut, w.size, 1, 65535),
  CALL(Conversion, Convert32To16, kPlain, w.f, w.uOut, w.size, 2, 65535),
  CALL(Conversion, Dither32To16, kPlain, w.f, w.uOut, w.size, 2, w.dither),
  CALL(Conversion, ExpandHalfRange16, kPlain, w.uOut, w.size, 2, true),
  CALL(Conversion, ReduceToHalfRange16, kPlain, w.uOut, w.size, 2, true),
  ROWS(Fill, Fill16, kHot, {w.uOut[0].Row(y), w.size.fCols}, 7),
  CALL(Fill, AllEqual16, kPlain, w.u, w.size, w.u(0, 0)),
  CALL(Statistics, MaxValue16, kHot, &w.u(0, 0), {{1, w.size.fRows, w.size.fCols}, {0, int32_t(w.u[0].fRowStep), 1}}),
  CALL(Statistics, NearZeroMask16, kWholeRow, w.codes, w.sOut, w.size, 2),
  ROWS(Interleave, Interleave3x8, kHot | kWholeRow, w.b.Rows<3, const uint8_t>(y), w.bOut[0].Row(y), w.size.fCols / 3),
  ROWS(Interleave, Deinterleave3x8, kHot | kWholeRow, w.b[0].Row(y), w.bOut.Rows<3>(y), w.size.fCols / 3),
  ROWS(Interleave, PackBGRA16, kHot | kWholeRow, w.u.Rows<3, const uint16_t>(y), 0x8000, w.bOut[0].Row(y),
       w.size.fCols / 4),
  ROWS(Interleave, PackBGRA16Mapped, kHot | kWholeRow, w.u.Rows<3, const uint16_t>(y), 0x8000, w.bytes.data(),
       w.bOut[0].Row(y), w.size.fCols / 4),
  CALL(Arithmetic, AddPlanes32, kPlain, w.f[0], w.f[1], w.fOut, w.size, true),
  CALL(Arithmetic, AddConstant32, kPlain, 0.5f, w.fOut, w.size, true),
  CALL(Arithmetic, MultiplyPlane32, kPlain, w.f, w.fOut, w.size, true),
  CALL(Arithmetic, ScalePlane32, kPlain, 2, w.f, w.fOut, w.size, false),
  CALL(Arithmetic, AddScaledPlane32, kPlain, 2, w.f, w.fOut, w.size),
  CALL(Arithmetic, WeightedSumPlanes32, kHot, 2, w.f[0], -1, w.f[1], w.fOut, w.size, true),
  CALL(Arithmetic, ScaleOffsetPlanes32, kHot, w.fOut, w.size, 2, -1),
  CALL(Arithmetic, MapPolynomial32, kPlain, w.fOut, w.size, {1, 2}, kFloatTaps, 100),

  CALL(Matrix, Matrix3x3Fixed16, kHot, w.sOut, w.size, kFixedMatrix, MatrixOffsetMode::kLevels),
  CALL(Matrix, TableMatrix8To16, kHot, w.b, w.uOut, w.size, std::span(w.levels).first<256>(), kFixedMatrix),
  CALL(Matrix, Matrix3x3Float32, kHot, w.fOut, w.size, w.matrix, 0, true),
  CALL(Matrix, RGBToGray16, kPlain, w.sOut, w.size, {4000, 10000, 2384}),
  CALL(Matrix, RGBToYCC16, kHot, w.sOut, w.size, 2877, 1024),
  CALL(Matrix, YCCToRGB16, kHot, w.sOut, w.size),
  CALL(Matrix, ScaleChroma16, kHot, w.sOut, w.size, 4300, 1500),
  CALL(Matrix, ScaleChromaLevels16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, 4300, 1500),
  CALL(Matrix, ScaleChromaLevels16, kPlain, {w.uOut, w.uOut, 0x8000, 0}, w.size, 40000, 0),
  CALL(Matrix, Threshold16, kPlain, w.sOut, w.size, 5, -9, 9),
  CALL(Matrix, ClipWarning16, kPlain, w.sOut, w.size, {true, true, false, 0, 20000, {1, 2, 3}, {4, 5, 6}}),
  ROWS(Table, MapTable16, kPlain, w.u[0].Row(y), w.uOut[0].Row(y), w.size.fCols, w.levels.data()),
  CALL(Table, MapAreaInPlace16, kHot, w.sOut, w.size, w.levels.data()),
  CALL(Table, RGBTone16, kHot, w.sOut, w.size, w.levels.data()),
  CALL(Table, RGBToneUnsigned16, kHot, w.uOut, w.size, w.levels.data()),
  CALL(Table, RGBToneLevels16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, w.levels.data()),
  CALL(Table, RGBTable3D32, kHot, w.fOut, w.size, {25, w.levels.data(), 0.5f}),
  CALL(Table, ToneTables32, kHot, w.fOut, w.size, {&w.table, &w.table, &w.table}, {}),
  CALL(Camera, ABCtoRGB16, kHot, w.s, w.sOut, w.size, {{8192, 6000}, 65535, 32768, kFixedMatrix}),
  CALL(Camera, ABCDtoRGB16, kPlain, w.s, w.sOut, w.size, {{8192, 6000, 4500}, 60000, 20000, kFixedMatrix4}),
  CALL(Camera, ABCtoRGB32, kHot, w.f, w.fOut, w.size, kCamera),
  CALL(Camera, ABCDtoRGB32, kPlain, w.f, w.fOut, w.size, kCamera4),
  CALL(Camera, ABCtoRGBLocal32, kHot, w.f, w.fOut, w.size, kCamera, {0.1f}),
  CALL(Camera, ABCDtoRGBLocal32, kPlain, w.f, w.fOut, w.size, kCamera4, {0.1f}),
  CALL(Camera, ABCtoRGBLocalTempTint32, kPlain, w.f, w.fOut, w.size, kCamera, {0.1f}, LocalBalance<3>(w)),
  CALL(Camera, ABCDtoRGBLocalTempTint32, kPlain, w.f, w.fOut, w.size, kCamera4, {0.1f}, LocalBalance<4>(w)),
  CALL(Camera, ABCWhiteBalanceLocalTempTint32, kPlain, w.f, w.fOut, w.size, {2, 1.5f}, {}, LocalBalance<3>(w), true),
  CALL(Camera, ABCDWhiteBalanceLocalTempTint32, kPlain, w.f, w.fOut, w.size, {2, 2, 1}, {}, LocalBalance<4>(w), false),
  CALL(Camera, ABCtoGray16, kPlain, w.u, w.uOut, w.size, {{8192, 6000}, {1000, 3500, -404}}),
  CALL(Camera, ABCDtoGray16, kPlain, w.u, w.uOut, w.size, {{8192, 6000, 4096}, {1000, 3500, -404, 9}}),
  CALL(Hue, RGBToHueMinMax32, kHot, w.f, w.fOut, w.size),
  CALL(Hue, HueMinMaxToRGB32, kHot, w.f, w.fOut, w.size),
  CALL(Hue, AdjustHSLByHue32, kHot, w.fOut, w.size, {w.curve, w.curve, w.curve}),
  CALL(Hue, AdjustHSLByHueLocal32, kPlain, w.fOut, w.size, {w.curve, w.curve, w.curve}, {w.f[0], w.f[1]}, w.f[2]),
  CALL(Hue, AdjustExposureContrastLocal32, kPlain, w.fOut, w.size, {{}, w.f[1]}),
  CALL(Hue, HSLTunerHueWeighted32, kHot, w.fOut, w.size, 0.5f),
  CALL(Hue, HSLTunerPair32, kHot, w.fOut, w.size, -0.5f),
  CALL(Hue, HSLTunerRGB32, kHot, w.fOut, w.size, 0.5f),
  CALL(Hue, HSLTunerRGB32, kPlain, w.fOut, w.size, -0.5f),
  CALL(Hue, HSLTunerRGB16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, 0.5f),
  CALL(Hue, HSLTunerRGB16, kPlain, {w.uOut, w.uOut, 0x8000, 0}, w.size, -0.5f),
  CALL(Hue, HueWeightedGray32, kHot, w.f, w.fOut, w.size, w.curve),
  CALL(Hue, LocalColorToning32, kPlain, w.fOut, w.size, w.f[0], w.f[1]),
  CALL(HueSatTable, HueSatMap2D32, kHot, w.fOut, w.size, {w.hueSat.data(), 90, 16}, 1),
  CALL(HueSatTable, HueSatMap3D32, kHot, w.fOut, w.size, {w.hueSat.data(), 90, 16, 8}, {1, &w.table, &w.table}, 1),
  CALL(WhiteBalance, SumUnclippedNeutralWeighted16, kHot, w.u, w.size, 64511, 1.0f / 30000),

  CALL(Exposure, ExposureHighlights32, kHot, w.fOut, w.size, {.fGain = 1.2f, .fRolloff = &w.table}),
  CALL(Exposure, ExposureCurves32, kHot, w.fOut, w.size, {1e-6f, 1.2f, 2, 0.8f, &w.table, 2},
       {&w.table, {&w.table, &w.table, &w.table}, &w.table}),
  CALL(Exposure, ExposureCurvesMasked32, kPlain, w.fOut, w.f, w.size, {1e-6f, 0.2f, 2, 0.8f, &w.table}, {}),
  CALL(Exposure, ExposureHighlights16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, {.fGain = 1, .fRolloff = &w.table}),
  CALL(Exposure, ExposureCurves16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, {1e-6f, 1, 1, 1, nullptr, 1},
       {.fBlackLift = &w.table}),
  // The cells whose levels fit in a row.
  ROWS(Exposure, ExpandRollOff32, kHot | kWholeRow, 1, w.curve, 0, static_cast<int32_t>(w.size.fCols / 16), w.fOut[0].Row(y)),
  CALL(Exposure, ExposureCompressed16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, {1e-6f, 1, 1, 0.2f}),
  CALL(Exposure, ExposureCompressed16, kPlain, {w.u, w.uOut, 0x8000, 0}, w.size, {1e-6f, 0.7f, 0.5f, 0.8f}),
  CALL(Exposure, ExposureRolledOff16, kHot, {w.u, w.uOut, 0, 0x8000}, w.size, {.fGain = 1, .fRolloff = &w.table},
       w.levelValues.data()),
  CALL(ToneMap, ToneMapApply32, kHot, w.fOut, w.f, {}, w.size, kToneMap),
  CALL(ToneMap, ToneMapApply32, kPlain, w.fOut, w.f, w.f[1], w.size, kToneMap),
  // One end's amount alone, without clarity, as a move of its slider has them: the map leaves out the other terms.
  CALL(ToneMap, ToneMapApply32, kHot, w.fOut, w.f, {}, w.size, kShadowsAlone),
  CALL(ToneMap, ToneMapApply32, kHot, w.fOut, w.f, {}, w.size, kHighlightsAlone),
  CALL(ToneMap, ToneMapApplyLimited16, kHot, {w.u, w.uOut, 0, 0x8000}, w.f, {}, w.size, kHighlightsAlone, 1e-6f),
  CALL(ToneMap, ToneMapApplyLimited16, kPlain, {w.u, w.uOut, 0x8000, 0}, w.f, w.f[1], w.size, kToneMap, 1e-6f),
  CALL(ToneMap, ToneMapApplyLocal32, kHot, w.fOut, w.f, w.size, kToneMap, {w.f[1], {}, w.f[2]}, false),
  CALL(ToneMap, JointBilateralUpsample32, kHot, w.f[0], w.f[1], w.f[2], w.fOut, w.size,
       {{0, 0.25f, 0.125f, 0, 1e3f}, {0, 0.25f, 0.125f, 0, 1e3f}, w.floatWeights.data(), 512, 16, 32, 0.17f}),
  CALL(ToneMap, ToneGuides32, kHot | kWholeRow, w.f, w.fOut[0], w.size, w.f, w.fOut[1], {w.size.fRows / 4, w.size.fCols / 4},
       {4, 1e-3f}),
  CALL(ToneMap, ToneGuides32, kWholeRow, w.f, w.fOut[0], w.size, w.f, w.fOut[1], {w.size.fRows / 3, w.size.fCols / 3},
       {3, 1e-3f}),
  CALL(Dehaze, DehazeNegative32, kHot, w.fOut, w.f, w.size, kHazing, {0.01f, {0.1f, 0.2f, 0.7f}}),
  CALL(Dehaze, DehazePositive32, kHot, w.fOut, w.f, w.size, kClearing),
  CALL(Dehaze, DehazeNegativeLimited16, kHot, {w.u, w.uOut, 0, 0x8000}, w.f[0], w.size, kHazing,
       {0.01f, {0.1f, 0.2f, 0.7f}}, 1e-6f),
  CALL(Dehaze, DehazePositiveLimited16, kHot, {w.u, w.uOut, 0x8000, 0}, w.f[0], w.size, kClearing, 1e-6f),
  CALL(Dehaze, DehazeLocal32, kPlain, w.fOut, w.f[0], w.f[1], w.size, kHazing),
  CALL(Vignette, ApplyGainAroundLevel32, kHot, w.fOut, w.f, w.size, 0.1, true),
  CALL(Vignette, ApplyInverseGain16, kHot, w.sOut, w.u, w.size, 15),
  CALL(Vignette, ApplyInverseGain32, kPlain, w.fOut, w.f, w.size),
  CALL(Vignette, ApplyHighlightProtectedGain16, kHot, w.sOut, w.u, w.size, {0.5f, 0.9f}),
  CALL(Vignette, ApplyHighlightProtectedGain32, kPlain, w.fOut, w.f, w.size, {0.5f, 0.9f}),
  CALL(Vignette, RectangularVignetteGain16, kHot, w.uOut, {-2, 0}, w.size, {w.matrix, 1.5, -0.5, w.table}),
  CALL(Vignette, RectangularVignetteGain32, kPlain, w.fOut, {-2, 0}, w.size, {w.matrix, 0.5, -0.5, w.table}),
  CALL(Grain, SynthesizeGrain16, kHot, w.s, w.sOut, w.size, {1, 2, 0.5f}),
  CALL(Grain, OverlayGrain16, kHot, w.sOut, w.s, w.size, 0.5f, kRamps),
  CALL(Grain, SynthesizeOverlayGrain16, kPlain, w.s, w.s.From(3), w.sOut, w.size, 0.5f, kRamps, {1, 2, 0.5f}),

  CALL(LocalContrast, LumaFromRGB16, kHot, w.s, w.sOut, w.size),
  CALL(LocalContrast, LocalContrastRGB16, kHot, w.s, w.sOut, w.size, 0.5f),
  CALL(LocalContrast, LocalContrastPerChannel16, kPlain, w.s, w.sOut, w.size, 0.5f),
  CALL(LocalContrast, LocalizedDetail16, kHot, w.sOut, {w.s[0], w.s[1], w.f[0], w.s[2], w.s[3], w.f[1]}, w.size,
       {-0.2f, 0.5f, 1, true}),
  CALL(LocalContrast, FillLightGain32, kPlain, {}, w.f, w.fOut, w.size, nullptr),
  CALL(LocalContrast, ApplyGainClamp32, kPlain, w.fOut, w.f, w.size),
  CALL(Sharpen, SharpenDetail16, kHot, {w.s[0], w.s[1], w.s[2], w.s[3], w.s[4], w.s[5]}, w.sOut, w.size, kSharpen,
       SharpenMode::kNormal),
  CALL(Sharpen, DetailSharpen16, kHot, w.sOut, {w.s[0], w.s[1], w.s[2], w.s[3], w.s[4], w.s[5]}, w.size,
       {0.5f, 1.2f, 0.1f, kRamps, 0.2f}),
  CALL(Sharpen, SharpenDifferenceMask16, kHot, w.s, w.sOut, w.size, 3),
  CALL(Sharpen, SharpenMaskResponse16, kPlain, w.s, w.sOut, w.size, 3),
  CALL(Sharpen, UnsharpCombine16, kHot, w.s[0], w.s[2], w.s[1], w.sOut, w.size, 2.5f),
  CALL(Sharpen, SharpenLuminance16, kHot, w.s[0], w.s[1], w.sOut, w.size, w.otherLevels.data()),
  CALL(Sharpen, OutputSharpenRGB16, kPlain, w.s, w.sOut, w.size, {1.5f, 0.01f, 0.8f}),
  CALL(Sharpen, OverlayDetail16, kPlain, w.sOut, w.s[0], w.s[1], w.size, 0.8f, kRamps),
  ROWS(Sharpen, SharpenCoredRow16, kPlain, w.s[0].Row(y), w.s[1].Row(y), w.s[2].Row(y), w.sOut[0].Row(y), w.size.fCols,
       {300, 50, 100, 128, 9000, 2}),
  CALL(Blend, BlendFraction16, kHot, w.s, w.sOut, w.size, 0.3f),
  CALL(Blend, BlendFraction32, kPlain, w.f, w.fOut, w.size, 0.3f),
  CALL(Blend, BlendByControl16, kPlain, w.s[0], w.s[1], w.sOut, w.size, 0.3f),
  CALL(Blend, BlendByControl32, kPlain, w.f[0], w.f[1], w.fOut, w.size, 0.3f),
  CALL(Blend, EncodeRolloffMask16, kPlain, w.f, w.sOut, w.size),
  CALL(Blend, BlendByCode16, kHot, w.s, w.codes, w.sOut, w.size),
  CALL(Blend, BlendByCode32, kPlain, w.f, w.codes, w.fOut, w.size),
  CALL(Smooth, GuidedBilateralRows32, kHot, w.f, w.fOut, w.size, kRangeSmooth, -0.3f),
  CALL(Smooth, GuidedBilateralColumns32, kPlain, w.f, w.fOut, w.size, kRangeSmooth, -0.3f),
  CALL(Smooth, RangeWeightedSmoothRows32, kHot, w.f, w.fOut, w.size, kRangeSmooth, {0.1f, 0.5f}),
  CALL(Smooth, RangeWeightedSmoothColumns32, kPlain, w.f, w.fOut, w.size, kRangeSmooth, {0.1f, 0.5f}),
  CALL(Smooth, StarRangeSmooth32, kPlain, w.f, w.fOut, w.size, kRangeSmooth),
  ROWS(Smooth, BiweightSmooth32, kPlain, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, {2, 0.5f}),
  ROWS(Smooth, GuidedBiweightChroma32, kHot, w.f.From(0).At(y, 0), w.fOut.Rows<2>(y), w.size.fCols, {2, 3, 1}),
  ROWS(Smooth, PlaneFitRangeFilter32, kHot, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, {2, 0.5f}),
  ROWS(Smooth, PlaneFitRangeFilterMosaic32, kPlain, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, {2, 0.5f}, y % 2),
  CALL(Edge, EdgeCodes16, kHot, w.s, w.sOut, w.size, 32000, 25000),
  CALL(Edge, EdgeCodes32, kPlain, w.f, w.sOut, w.size, 0.7f, 0.5f),
  CALL(Edge, CleanEdgeMask16, kHot, w.codes, w.sOut, w.size),
  CALL(Edge, RingClearance16, kHot, w.codes, w.sOut, w.size),
  CALL(Edge, ClearNearEdgeCodes16, kHot, w.codes, w.sOut, w.size),
  CALL(Edge, GrowEdgeCodes16, kHot, w.codes, w.sOut, w.size, 4),
  CALL(Edge, EstimateDirection16, kHot, w.s, w.codes, w.sOut, w.size),
  CALL(Edge, EstimateDirection32, kHot, w.f, w.codes, w.sOut, w.size),
  CALL(Edge, ModeFilterDirections16, kHot, w.codes, w.sOut, w.size),
  CALL(Edge, DirectionalSmooth16, kHot, w.s, w.codes, w.sOut, w.size, -1e-8f),
  CALL(Edge, DirectionalSmooth32, kPlain, w.f, w.s, w.fOut, w.size, -20),
  CALL(Edge, BlendWindowMean16, kHot, w.s, w.codes, w.sOut, w.size, -1e-8f),
  CALL(Edge, BlendWindowMean32, kPlain, w.f, w.codes, w.fOut, w.size, -20),

  CALL(Convolution, ConvolveRowsSymmetric16, kHot, w.s, w.sOut, w.size, kFixedTaps),
  CALL(Convolution, ConvolveColumnsSymmetric16, kHot, w.s, w.sOut, w.size, kFixedTaps),
  CALL(Convolution, ConvolveRowsSymmetric16, kPlain, w.s, w.sOut, w.size, kShortTaps),
  CALL(Convolution, ConvolveColumnsSymmetric16, kPlain, w.s, w.sOut, w.size, kShortTaps),
  CALL(Convolution, ConvolveRowsSymmetric16, kPlain, w.s, w.sOut, w.size, kLongTaps),
  CALL(Convolution, ConvolveColumnsSymmetric16, kPlain, w.s, w.sOut, w.size, kLongTaps),
  CALL(Convolution, ConvolveRowsSymmetric32, kHot, w.f, w.fOut, w.size, kFloatTaps, {}),
  CALL(Convolution, ConvolveColumnsSymmetric32, kHot, w.f, w.fOut, w.size, kFloatTaps, w.f[1]),
  CALL(Convolution, ConvolvePlanesSymmetricClamped32, kPlain, w.f, w.fOut, w.size, 4, kFloatTaps),
  ROWS(Convolution, Smooth3Row32, kPlain, w.f[0].Row(y), w.fOut[0].Row(y), w.size.fCols, 0.25f),
  ROWS(Convolution, ThreeTapColumn32, kPlain, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, {1, 2, 3}),
  CALL(Box, BoxMeanRows16, kPlain, w.s, w.sOut, w.size, 5),
  CALL(Box, BoxMeanColumns16, kPlain, w.s, w.sOut, w.size, 5),
  CALL(Box, BoxSumRows3Planes32, kPlain, w.f, w.fOut, w.size, 5),
  CALL(Box, BoxSumColumns3Planes32, kPlain, w.f, w.fOut, w.size, 5),
  CALL(Box, BoxSumRows32, kHot, w.f, w.fOut, w.size, 5),
  CALL(Box, BoxSumColumnsScaled32, kHot, w.f, w.fOut, w.size, 5, 0.1f),
  CALL(Rank, MinFilterRows16, kHot, w.s, w.sOut, w.size, 2),
  CALL(Rank, MaxFilterColumns16, kHot, w.s, w.sOut, w.size, 2),
  CALL(Rank, MedianFilterRows16, kHot, w.s, w.sOut, w.size, 2),
  CALL(Rank, MedianFilterColumns16, kPlain, w.s, w.sOut, w.size, 15),
  CALL(Rank, MinInPlace16, kPlain, w.s, w.sOut, w.size),
  CALL(Rank, MaxInPlace16, kPlain, w.s, w.sOut, w.size),
  CALL(Rank, LimitChange16, kPlain, w.s, w.sOut, w.size, 9000),
  ROWS(Rank, RankClip3x3Row16, kHot, w.s.Window<3>(y), w.sOut[0].Row(y), w.size.fCols, 300),
  ROWS(Rank, RankClip3x3Row32, kHot, w.f.Window<3>(y), w.fOut[0].Row(y), w.size.fCols, 1024),
  CALL(Pyramid, PyramidReduceColumns16, kHot | kWholeRow, w.s, w.sOut, w.size),
  CALL(Pyramid, PyramidReduceColumns32, kWholeRow, w.f, w.fOut, w.size),
  CALL(Pyramid, PyramidExpand16, kHot | kWholeRow, w.s, w.sOut, w.size),
  CALL(Pyramid, PyramidExpand32, kWholeRow, w.f, w.fOut, w.size),
  CALL(Pyramid, PyramidDetail16, kHot | kWholeRow, w.s[0], w.s[1], w.sOut, w.Even()),
  CALL(Pyramid, PyramidDetail32, kHot | kWholeRow, w.f[0], w.f[1], w.fOut, w.Even()),
  CALL(Pyramid, ZeroInsertUpsample16, kPlain, w.s, w.sOut, w.size),
  CALL(Pyramid, ZeroInsertUpsample32, kPlain, w.f, w.fOut, w.size),
  CALL(Pyramid, PyramidReconstruct32, kPlain, w.f[0], w.f[1], w.fOut, w.size),
  CALL(Pyramid, PyramidReconstruct16, kHot, w.s[0], w.s[1], w.sOut, w.size),
  CALL(Pyramid, PyramidDetailFromUpsampled16, kPlain, w.s[0], w.s[1], w.sOut, w.size),
  CALL(Wavelet, WaveletForwardRows32, kHot | kWholeRow, w.fOut, w.size, w.scratch),
  CALL(Wavelet, WaveletForwardColumns32, kHot, w.fOut, w.size),
  CALL(Wavelet, WaveletInverseColumns32, kPlain, w.fOut, w.size),
  CALL(Wavelet, WaveletInverseRows32, kWholeRow, w.fOut, w.size, w.scratch, true),
  CALL(BilateralGrid, BilateralGridSplat32, kHot | kWholeRow, w.f, w.Even(),
       {w.fOut.From(0).At(1, 1), w.fOut.From(3).At(1, 1), 2, 3}),
  CALL(BilateralGrid, BilateralGridSlice32, kHot, w.f, w.fOut, w.size, 1, 3, {w.f.From(1), w.f.From(4), 2, 3}),

  CALL(Resample, HalveArea16, kHot | kWholeRow, w.uOut, w.size, {(w.size.fRows + 1) / 2, (w.size.fCols + 1) / 2}, 1),
  CALL(Resample, ResampleRows16, kHot, w.s, w.sOut, w.size, kPositions, {{w.fixedWeights.data(), 8}, 8}),
  CALL(Resample, ResampleRows32, kHot, w.f, w.fOut, w.size, kPositions, {{w.floatWeights.data(), 8}, 8}),
  ROWS(Resample, ResamplePlanes16, kHot, w.s.From(0).At(y, 0), w.sOut.From(0).At(y, 0), w.size.fCols, 3, kPositions,
       {{w.fixedWeights.data(), 8}, 4}),
  ROWS(Resample, ResamplePlanes32, kHot, w.f.From(0).At(y, 0), w.fOut.From(0).At(y, 0), w.size.fCols, 3, kPositions,
       {{w.floatWeights.data(), 8}, 4}),
  ROWS(Resample, FilterColumns16, kHot, w.s[0].At(y, 0), w.sOut[0].Row(y), w.size.fCols, kFixedTaps),
  ROWS(Resample, FilterColumns32, kHot, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, kFloatTaps),
  CALL(Resample, ZoomRowsNearest16, kHot, w.s, w.sOut, w.size, kPositions),
  CALL(Downsample, DownsampleBox16, kHot | kWholeRow, w.s, w.sOut, {w.size.fRows / 2, w.size.fCols / 2}, {2, 2}),
  CALL(Downsample, DownsampleBox32, kHot | kWholeRow, w.f, w.fOut, {w.size.fRows / 2, w.size.fCols / 2}, {2, 2}),
  CALL(Warp, FillCoordinates32, kPlain, w.fOut, w.size, {3, 4}),
  CALL(Aberration, ShiftPositionsByGrid32, kPlain, w.fOut, w.size,
       {kGridShifts, kGridShifts + 6, 2, 3, {1, 2}, 0.25f, 0.125f, -4, 30, -3, 60}),
  CALL(Warp, WarpCoordinatesProjective32, kHot, w.fOut, w.size, kWarpBounds, {{1, 2, 3}, {3, 2, 1}, {1, -1, 1}}),
  CALL(Warp, WarpCoordinatesRadial32, kPlain, w.fOut, w.size, kWarpBounds, {1, 0.1f}),
  CALL(Warp, RadialWarpCoordinates32, kPlain, w.fOut, w.size, kWarpBounds, {{}, {1, 1}, {2, 2}, w.curve}),
  CALL(Warp, WarpCoordinatesScale32, kPlain, w.fOut, w.size, kWarpBounds, 2, {}, {1, 1}),
  CALL(Warp, WarpResample16, kHot, w.positions, w.Warped(w.s), w.sOut, w.size, 3, {w.fixedWeights.data(), 4, 32, 512, 16}, -1),
  CALL(Warp, WarpResample16, kPlain, w.positions, w.Warped(w.s), w.sOut, w.size, 1, {w.mixedWeights.data(), 4, 32, 512, 16}, -1),
  CALL(Warp, WarpResample32, kHot, w.positions, w.Warped(w.f), w.fOut, w.size, 3, {w.floatWeights.data(), 4, 32, 512, 16}, -1),
  {"Warp/RadialWarp16", kHot,
   [](Workspace& w) { CallRadialWarp(w, gWarpKernels.RadialWarp16, w.s, w.sOut, w.fixedWeights); }},
  {"Warp/RadialWarp32", kPlain,
   [](Workspace& w) { CallRadialWarp(w, gWarpKernels.RadialWarp32, w.f, w.fOut, w.floatWeights); }},
  {"Aberration/StudyCAAccumulate4", kHot | kWholeRow, CallAberrationStudy},

  CALL(Paint, RadialFeatherMask32, kHot, w.fOut, w.size, {1, 0.5f}, kFrame, 0.3f),
  CALL(Paint, RadialPowerMask32, kHot, w.fOut, w.size, {1, 0.5f}, kFrame, 2, 1.5f),
  CALL(Paint, RangeBrushMask32, kPlain, w.fOut, w.size, {1, 0.5f}, kFrame, 0.3f, {w.f, {0.5f, 0.5f, 0.5f}, {2, 1, 1}}),
  CALL(Paint, MaskAddBlend32, kPlain, w.f, w.fOut, w.size, -0.5f),
  CALL(Paint, MaskBlendToward32, kHot, w.f, w.fOut, w.size, {0.5f, 0.5f}),
  CALL(Paint, MaskRaiseToward32, kPlain, w.f, w.fOut, w.size, {0.5f, 0.5f}),
  CALL(Paint, SmoothRampFill32, kHot, w.fOut, w.size, {-0.1, 0.03, 0.02}),
  CALL(RangeMask, ColorRangeMask32, kHot, w.f[3], w.fOut, w.f, w.size, kRange),
  CALL(RangeMask, LuminanceRangeMask32, kPlain, w.f[3], w.fOut, w.f, w.size, kRange),
  CALL(Ellipse, EllipseMask8, kPlain, w.bOut, {0, 300}, w.size, kForm),
  CALL(Ellipse, EllipseFalloff16, kHot, w.uOut, {0, 0}, w.size, kForm, w.table),
  CALL(Ellipse, EllipseInverseGain16, kHot, w.sOut, {0, 0}, w.size, kForm, w.table, 15),
  CALL(Ellipse, EllipseInverseGainLevels16, kHot, {w.u, w.uOut, 0, 0x8000}, {0, 0}, w.size, kForm, w.table, 15),
  CALL(Ellipse, EllipseFalloff32, kHot, w.fOut, {0, 0}, w.size, kForm, w.table),
  CALL(Ellipse, EllipticalVignetteGain32, kPlain, w.fOut, {0, 0}, w.size, kForm, w.table),
  CALL(Ellipse, EllipseClone32, kPlain, w.f, w.fOut, {0, 0}, w.size, 3, kForm, 0.8f, 0.9f),
  CALL(Heal, MaskedCopy32, kPlain, w.f, w.fOut, w.b, w.size),
  CALL(Heal, RatioTransfer32, kPlain, w.f[0], w.f[1], w.fOut, w.size),
  CALL(Heal, DiagonalMeanMasked32, kHot, w.f, w.fOut, w.b, w.size),
  CALL(Heal, BiharmonicStep32, kPlain, w.f, w.fOut, w.size),
  CALL(Heal, BiharmonicStepMasked32, kHot, w.f, w.fOut, w.b, w.size),

  CALL(Bayer, BayerGradients32, kHot, w.f, {w.fOut[0], w.fOut[1], w.fOut[2], w.fOut[3]}, w.fOut.From(4), w.size),
  CALL(Bayer, LaplacianDeviation32, kHot, w.f, w.fOut, w.size),
  CALL(Bayer, BayerDirectionalGreen32, kHot, w.f, {w.f[1], w.f[2], w.f[3], w.f[4]}, w.f.From(5), w.fOut[0], w.fOut[1],
       w.size, true, {.fAmplitude = 1, .fMid = 0.3f}),
  CALL(Bayer, BayerRedBlueFromGreen32, kHot, w.f[0], w.f[1], w.fOut, w.size, true),
  CALL(Bayer, BayerRefineAtColorSites32, kHot, w.f, w.f[3], w.fOut, w.size, true, {}),
  CALL(Bayer, BayerRefineAtGreenSites32, kHot, w.f, w.f[3], w.fOut, w.size, false, {}),
  ROWS(BayerRepair, BayerHotPixel16, kHot, w.u.Window<5>(y), w.uOut[0].Row(y), w.size.fCols, y % 2, 40000, 40000),
  ROWS(BayerRepair, CFAPairGains16, kPlain, w.uOut[0].Row(y), w.size.fCols, {{5000, 3000}, 12}),
  ROWS(BayerRepair, ScaleTwoRows16, kPlain, w.uOut.Rows<2>(y), w.size.fCols, {{5000, 3000}, 12}),
  CALL(BayerRepair, GreenImbalance32, kHot, w.f, w.fOut, w.size, {}),
  CALL(BayerRepair, DiagonalSymmetricFilter32, kHot, w.f, w.fOut, w.size, std::span(kFloatTaps).first(4), true),
  CALL(BayerRepair, AntiDiagonalSymmetricFilter32, kPlain, w.f, w.fOut, w.size, kFloatTaps, false),
  CALL(BayerRepair, GreenBalanceCorrect32, kHot, w.f[0], w.f[1], w.fOut, w.size, {}, {-0.1f, 0.1f, -0.2f, 0.2f}),
  ROWS(BayerRepair, SoftDiagonalSmooth32, kPlain, w.f.Window<3>(y), w.fOut[0].Row(y), w.size.fCols, 0.05f, y % 2),
  ROWS(SquareMosaic, MosaicOutlierRow16, kPlain, w.u.Window<5>(y), w.uOut[0].Row(y), w.size.fCols),
  ROWS(SquareMosaic, MosaicDiagonalRow16, kHot, w.u.Window<5>(y), w.uOut[0].Row(y), w.size.fCols),
  ROWS(SquareMosaic, MosaicCrossRows16, kHot, {w.u[0].Row(y - 2), w.u[0].Row(y), w.u[0].Row(y + 2), w.u[1].Row(y),
       w.u[2].Row(y), w.u[3].Row(y), w.u[4].Row(y), w.u[5].Row(y)}, w.uOut.Rows<4>(y), w.size.fCols),
  ROWS(SquareMosaic, DirectionalSmooth4Planes16, kHot, Windows<4>(w, y), w.uOut.Rows<4>(y), w.size.fCols, 30000),
  ROWS(SquareMosaic, FourTapRowInterpolate16, kPlain, w.u.Rows<4, const uint16_t>(y), w.uOut[0].Row(y), w.size.fCols,
       {-576, 4288, 14400, -1728}),
  ROWS(StaggeredMosaic, StaggeredDefectRepair16, kWholeRow, w.u.Window<5>(y), w.uOut[0].Row(y), w.Even().fCols),
  ROWS(StaggeredMosaic, StaggeredDiagonalEstimates16, kPlain, w.u.Window<3>(y), w.uOut.Rows<2>(y), w.size.fCols),
  ROWS(StaggeredMosaic, StaggeredDirectionalRefine16, kPlain, w.u.Window<5>(y), w.uOut[0].Row(y), w.size.fCols, 2000),
  ROWS(StaggeredMosaic, StaggeredColorEstimates16, kPlain, Windows<3>(w, y), w.uOut.Rows<4>(y), w.size.fCols, y % 2),
  ROWS(StaggeredMosaic, RGBToLumaChroma16, kPlain, w.u.Rows<3, const uint16_t>(y), w.uOut.Rows<3>(y), w.size.fCols),
  ROWS(StaggeredMosaic, StaggeredDirectionVotes16, kHot, Windows<6>(w, y), w.uOut[0].Row(y), w.size.fCols),
  ROWS(StaggeredMosaic, StaggeredVoteBlend16, kPlain, w.u.Rows<3, const uint16_t>(y), w.u.Rows<3, const uint16_t>(y, 3),
       RowWindow<uint16_t, 3>::Around(w.codes[0].At(y, 0).As<uint16_t>()), w.uOut.Rows<3>(y), w.size.fCols),
  ROWS(StaggeredMosaic, StaggeredRowSplit16, kWholeRow, w.u.Window<3>(y), w.uOut.Rows<2>(y), w.Even().fCols, 60000),
  ROWS(StaggeredMosaic, Binomial3x3Smooth16, kPlain, w.u.Window<3>(y), w.uOut[0].Row(y), w.size.fCols),
  ROWS(StaggeredMosaic, LaplacianSharpen16, kPlain, w.u.Window<3>(y), w.uOut[0].Row(y), w.size.fCols, 60000),
  {"Aberration/StudyCAAccumulate3", kWholeRow, CallAberrationStudy3},
  {"Queries/AreaTestsMaximaSumsAndSpread", kPlain, CallQueries},
  CALL(Resample, Transpose16, kWholeRow, w.s, w.sOut, SquareArea(w)),
  CALL(Resample, Transpose32, kWholeRow, w.f, w.fOut, SquareArea(w)),
  CALL(Downsample, BoxDownsample16, kHot | kWholeRow, w.u, w.uOut, {w.size.fRows / 2, w.size.fCols / 2}, {2, 2}),
  CALL(Downsample, BoxDownsample16, kWholeRow, w.u, w.uOut, {w.size.fRows / 2, w.size.fCols / 3}, {2, 3}),
  ROWS(Fill, FillBytes, kPlain, {w.bOut[0].Row(y), w.size.fCols}, 7),
  ROWS(Fill, Fill32, kPlain, {reinterpret_cast<uint32_t*>(w.fOut[0].Row(y)), w.size.fCols}, 7),
  ROWS(Interleave, Interleave3x16, kWholeRow, w.u.Rows<3, const uint16_t>(y), w.uOut[0].Row(y), w.size.fCols / 3),
  ROWS(Interleave, Interleave4x16, kWholeRow, w.u.Rows<4, const uint16_t>(y), w.uOut[0].Row(y), w.size.fCols / 4),
  ROWS(Interleave, Deinterleave3x16, kWholeRow, w.u[0].Row(y), w.uOut.Rows<3>(y), w.size.fCols / 3),
  ROWS(Table, MapTableSigned16, kPlain, w.s[0].Row(y), w.sOut[0].Row(y), w.size.fCols, w.levels.data()),
  ROWS(Table, MapTablePairs16, kHot, w.u[0].Row(y), w.uOut[0].Row(y), w.size.fCols, w.levels.data(),
       w.otherLevels.data()),
  CALL(Paint, MaskLowerToward32, kPlain, w.f, w.fOut, w.size, {0.5f, 0.5f}),
  CALL(Rank, MaxFilterRows16, kPlain, w.s, w.sOut, w.size, 3),
  CALL(Rank, MinFilterColumns16, kPlain, w.s, w.sOut, w.size, 3),
  ROWS(Convolution, Smooth3Column32, kPlain, w.f[0].At(y, 0), w.fOut[0].Row(y), w.size.fCols, 0.25f),
  ROWS(Convolution, ThreeTapRow32, kPlain, w.f[0].Row(y), w.fOut[0].Row(y), w.size.fCols, {1, 2, 3}),
};

#undef CALL
#undef ROWS
// clang-format on

}  // namespace test
