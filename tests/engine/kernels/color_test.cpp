/*
 * Checks the matrix, table, camera, hue and white balance kernels against formulas in plain
 * doubles, against hand-worked numbers, or against a second form of the same routine. A test
 * typically fills one set of samples, copies it, runs a kernel on the copy and compares the result
 * with a formula that reads the untouched source, so copies have to be taken before a kernel
 * writes. Signed 16-bit samples hold a level less 32768, which is the unsigned level with its top
 * bit flipped; that is why 32768 and 0x8000 recur. ForEachKernelLevel reruns a check with a flag
 * that tells whether the vector form is in use, and the flag often picks the result buffer.
 */
#include <optional>
#include <tuple>

#include "engine/kernels/expect.h"
#include "foundation/math/matrix.h"
#include "kernels/color/camera.h"
#include "kernels/color/hue.h"
#include "kernels/color/hue_sat_table.h"
#include "kernels/color/matrix.h"
#include "kernels/color/table.h"
#include "kernels/color/white_balance.h"
#include "kernels/exp2.h"
#include "support/kernel_levels.h"

namespace test {
namespace {

using testing::ElementsAre;
using Triple = std::array<double, 3>;

// Each row sums to 4096, which is 1 at 12 fractional bits, so a grey comes through unchanged.
constexpr FixedMatrix<3> kMatrix{{{{7000, -2000, -904}, {-500, 5000, -404}, {100, -1500, 5496}}}, 12};

// Works in doubles and neither rounds nor clamps, so callers add the rounding and limits of the
// kernel they check. The 4096 has to stay in step with the 12 fractional bits of kMatrix.
Triple TimesMatrix(const Triple& v) {
  Triple product;
  for (int k = 0; k < 3; ++k)
    product[k] = (kMatrix.fRows[k][0] * v[0] + kMatrix.fRows[k][1] * v[1] + kMatrix.fRows[k][2] * v[2]) / 4096;
  return product;
}

template <typename T>
Triple Each(const std::array<T, 3>& v, auto function) {
  return {function(v[0]), function(v[1]), function(v[2])};
}

// Hue runs from 0 to 6, and the 6 added where red is largest keeps it from going negative: {1, 0,
// 0.5} gives -0.5 + 6 = 5.5. The channels must not all be equal, since the hue divides by the
// chroma.
Triple ToHSV(const Color& c) {
  const double high = std::max({c[0], c[1], c[2]}), chroma = high - std::min({c[0], c[1], c[2]});
  const double hue = c[0] == high   ? (c[1] - c[2]) / chroma + 6
                     : c[1] == high ? (c[2] - c[0]) / chroma + 2
                                    : (c[0] - c[1]) / chroma + 4;
  return {std::fmod(hue, 6), chroma / high, high};
}

// The offsets 5, 3 and 1 turn the hue so that one ramp serves all three channels. At hue 0, red
// has k = 5 and keeps the full value, while green has k = 3 and blue k = 1, and both drop to value
// * (1 - saturation). The 6 added before fmod lets slightly negative hues wrap.
Triple FromHSV(double hue, double saturation, double value) {
  return Each(Triple{5, 3, 1}, [=](double offset) {
    const double k = std::fmod(offset + hue + 6, 6);
    return value * (1 - saturation * std::clamp(std::min(k, 4 - k), 0.0, 1.0));
  });
}

TEST(MatrixKernels, FixedMatrixTreatsLevelsAndChromaByMode) {
  using enum MatrixOffsetMode;
  for (const auto mode : {kLevels, kToLumaChroma, kFromLumaChroma}) {
    auto src = Random<int16_t>(3), image = src;
    gMatrixKernels.Matrix3x3Fixed16(image, kPatch, kMatrix, mode);
    // Luma is a level in every mode, but chroma is centred on 0, so its two planes take no offset
    // on the side of the conversion where they hold chroma.
    const double in = mode == kFromLumaChroma ? 0 : 32768, out = mode == kToLumaChroma ? 0 : 32768;
    EXPECT_TRUE(HoldsPixels(image, [&](int y, int x) {
      const Triple v = TimesMatrix({src(y, x, 0) + 32768.0, src(y, x, 1) + in, src(y, x, 2) + in});
      // Halves round upwards, also below zero, and results beyond the 16-bit range stop at its
      // ends.
      return Each(Triple{v[0] - 32768, v[1] - out, v[2] - out},
                  [](double s) { return std::clamp(std::floor(s + 0.5), -32768.0, 32767.0); });
    }));
  }
}

TEST(MatrixKernels, FloatMatrixActsAboutItsPivot) {
  // Each output takes twice the next channel. About a pivot of 0.5 the third is 0.5 + 2 * (0.125 -
  // 0.5) = -0.25, which must survive as the last argument is false. With a pivot of 0 and
  // clamping, 2 * 0.875 stops at 1.
  const dng_matrix_3by3 matrix(0, 2, 0, 0, 0, 2, 2, 0, 0);
  auto image = Flat<float, 3>({0.125f, 0.5f, 0.875f}), clamped = image;
  gMatrixKernels.Matrix3x3Float32(image, kPatch, matrix, 0.5, false);
  EXPECT_TRUE(IsFlat(image, {0.5, 1.25, -0.25}));
  gMatrixKernels.Matrix3x3Float32(clamped, kPatch, matrix, 0, true);
  EXPECT_TRUE(IsFlat(clamped, {1, 1, 0.25}));
}

TEST(MatrixKernels, LumaAndChromaRoundTrip) {
  auto src = Random<int16_t>(3), image = src;
  gMatrixKernels.RGBToYCC16(image, kPatch, 2877, 1024);
  gMatrixKernels.YCCToRGB16(image, kPatch);
  // Both ways round to 16 bits, so the trip may miss by a few levels.
  EXPECT_TRUE(SameImage(image, src, 4));

  image = src;
  gMatrixKernels.RGBToGray16(image, kPatch, {4096, 8192, 0});
  // The weights are parts of 16384 and add up to only 0.75, so the offsets do not cancel: 32768 *
  // 0.75 - 32768 leaves the -8192.
  EXPECT_TRUE(Holds(image, [&](int y, int x) { return src(y, x, 0) / 4.0 + src(y, x, 1) / 2.0 - 8192; }, 0.5));
}

// The saturation stage runs both ways in one pass, which must give what the two passes give, saturated chroma included.
// The vector form pairs the gains with samples in 16 bits: the largest gain that fits, and one beyond.
TEST(MatrixKernels, ScaleChromaAsTheWayToLumaAndChromaAndBack) {
  const auto src = Random<int16_t>(3);
  for (const auto& [redGain, blueGain] :
       {std::pair(0, 0), std::pair(1400, 500), std::pair(5750, 2048), std::pair(32767, 32767), std::pair(32768, 700)}) {
    SCOPED_TRACE(testing::Message() << "gains " << redGain << ", " << blueGain);
    auto expected = src, actual = src, portableActual = src;
    // The two portable passes are the reference, and the single pass has to equal them bit for bit
    // in both of its forms.
    portable::RGBToYCC16(expected, kPatch, redGain, blueGain);
    portable::YCCToRGB16(expected, kPatch);
    gMatrixKernels.ScaleChroma16(actual, kPatch, redGain, blueGain);
    portable::ScaleChroma16(portableActual, kPatch, redGain, blueGain);
    EXPECT_TRUE(SameImage(actual, expected, 0));
    EXPECT_TRUE(SameImage(portableActual, expected, 0));
  }
}

TEST(MatrixKernels, ScaleChromaOnLevelsIsTheSignedRoutineBetweenEitherForms) {
  auto src = Random<uint16_t>(3, 4);
  for (const auto& [redGain, blueGain] : {std::pair(1400, 500), std::pair(32768, 700)}) {
    for (const uint16_t srcFlip : {0, 0x8000}) {
      for (const uint16_t dstFlip : {0, 0x8000}) {
        SCOPED_TRACE(testing::Message() << "gains " << redGain << ", " << blueGain << ", flips " << srcFlip << ", "
                                        << dstFlip);
        Samples<int16_t> scaled(kPatch, 3);
        Samples<uint16_t> expected(kPatch, 3), actual(kPatch, 3), inPlace = src;
        // XOR with srcFlip turns a stored sample into its level, and XOR with 0x8000 turns the
        // level into a signed sample. When srcFlip is 0x8000 the two cancel, as the stored bits
        // are signed already.
        for (size_t k = 0; k < 3; ++k) scaled.Set([&](int y, int x) { return src(y, x, k) ^ srcFlip ^ 0x8000; }, k);
        gMatrixKernels.ScaleChroma16(scaled, kPatch, redGain, blueGain);
        for (size_t k = 0; k < 3; ++k) {
          expected.Set([&](int y, int x) { return static_cast<uint16_t>(scaled(y, x, k)) ^ 0x8000 ^ dstFlip; }, k);
        }
        gMatrixKernels.ScaleChromaLevels16({src, actual, srcFlip, dstFlip}, kPatch, redGain, blueGain);
        // Here source and destination are the same memory, so a kernel that wrote a sample before
        // reading it would show up.
        gMatrixKernels.ScaleChromaLevels16({inPlace, inPlace, srcFlip, dstFlip}, kPatch, redGain, blueGain);
        EXPECT_TRUE(SameImage(actual, expected, 0));
        EXPECT_TRUE(SameImage(inPlace, expected, 0));
      }
    }
  }
}

TEST(MatrixKernels, ClipWarningMarksShadowsInAllPlanesAndHighlightsInAny) {
  using Pixel = std::array<int16_t, 3>;
  // The pixel is taken by value and serves as a one-pixel image, so each case starts afresh. Only
  // the first channel is returned, which is enough as the two warning colours differ there: -1 for
  // shadows, -2 for highlights.
  const auto marked = [](Pixel p, bool shadows, bool highlights, bool firstOnly) {
    gMatrixKernels.ClipWarning16({{&p[0], &p[1], &p[2]}}, {1, 1},
                                 {shadows, highlights, firstOnly, 10, 90, {-1, 0, 0}, {-2, 0, 0}});
    return p[0];
  };
  // A sample at the shadow limit of 10 still counts as shadow; in the next case a single channel
  // at 11 is enough to prevent the mark.
  EXPECT_EQ(marked({10, 10, 5}, true, true, false), -1);
  EXPECT_EQ(marked({10, 11, 5}, true, true, false), 10);
  EXPECT_EQ(marked({10, 91, 5}, true, true, false), -2);
  // With only the first channel considered, its 10 makes a shadow and the 91 beside it goes
  // unseen.
  EXPECT_EQ(marked({10, 91, 5}, true, true, true), -1);
  EXPECT_EQ(marked({90, 91, 5}, true, false, false), 90);
  // With neither warning asked for, the highlight is marked all the same, whereas asking for
  // shadows alone leaves it unmarked.
  EXPECT_EQ(marked({90, 91, 5}, false, false, false), -2);
  EXPECT_EQ(marked({5, 5, 5}, false, true, false), 5);
}

TEST(TableKernels, ToneKeepsTheMiddleChannelInItsPlace) {
  auto table = Random<uint16_t>(1, 5, {1, 65536});
  auto src = Random<int16_t>(3), image = src, mapped = src;
  // Makes ties between two channels in the first pixels, so that the middle channel coincides with
  // the smallest or the largest.
  for (int x = 0; x < 4; ++x) image(0, x, 1) = src(0, x, 1) = src(0, x, 2);
  gTableKernels.RGBTone16(image, kPatch, &table(0, 0));
  const auto lookUp = [&](int sample) { return table(0, sample + 32768) - 32768; };
  EXPECT_TRUE(HoldsPixels(image, [&](int y, int x) {
    const auto [low, high] = std::minmax({src(y, x, 0), src(y, x, 1), src(y, x, 2)});
    return Each(src.Pixel(y, x), [&](double v) {
      // The middle channel keeps its relative place between the other two. With low 100, high 300
      // and middle 150, and table values 1000 and 3000 for the ends, it becomes 1000 + 2000 * 50 /
      // 200 = 1500. The random table may also map high below low, which makes the factor negative.
      return lookUp(low) + std::round((lookUp(high) - lookUp(low)) * (v - low) / (high - low));
    });
  }));
  gTableKernels.MapAreaInPlace16(mapped, kPatch, &table(0, 0));
  // The expectation reads the first plane of src, which the ties above did not touch, so it still
  // matches the copy taken before them.
  EXPECT_TRUE(Holds(mapped, [&](int y, int x) { return lookUp(src(y, x)); }));
}

/// The inverse of `value` modulo `modulus`, if they have no common factor.
std::optional<int64_t> InverseModulo(int64_t value, int64_t modulus) {
  // Euclid's algorithm, keeping a equal to x * value and b equal to y * value modulo the modulus.
  // For 3 modulo 7, the pair (a, x) goes (3, 1), (7, 0), (3, 1), (1, -2), and -2 wraps to 5;
  // indeed 3 * 5 = 15 = 2 * 7 + 1.
  int64_t a = value % modulus, b = modulus, x = 1, y = 0;
  while (a > 1 && b > 0) {
    const int64_t q = a / b;
    // The right side is built from the old values before any of the four is assigned; separate
    // assignments would mix old and new.
    std::tie(a, b, x, y) = std::make_tuple(b, a - q * b, y, x - q * y);
  }
  // The loop ends on the common factor, or on 0 when value is a multiple of the modulus; neither
  // has an inverse.
  if (a != 1) return std::nullopt;
  return (x % modulus + modulus) % modulus;
}

// The vector form divides in floats and corrects the quotient in integers. The correction matters where the new span's
// share of the old one, rounded, falls on a whole step or just below one: half the pixels are made to, with spans of
// every size, and ties among the channels.
TEST(TableKernels, ToneFormsAgreeWhereTheRoundingIsClosest) {
  constexpr AreaSize kArea{24, 203};
  std::minstd_rand random(3);
  std::uniform_int_distribution<int> level(0, 65535), bits(0, 15);
  std::vector<uint16_t> table(65536);
  for (uint16_t& entry : table) entry = static_cast<uint16_t>(level(random));
  Samples<int16_t> src(kArea, 3);
  Visit(kArea, [&](int y, int x) {
    // Shifting by 0 to 15 bits yields small spans as often as large ones, and x % 3 varies the
    // smallest. The limit keeps low + span inside the table. A span of 0, with three equal
    // channels, is possible.
    const int low = level(random), span = std::min((level(random) >> bits(random)) + x % 3, 65535 - low);
    int rise = std::uniform_int_distribution<int>(0, span)(random);
    const int distance = std::abs(table[low + span] - table[low]);
    if (x % 2 && span > 1) {
      // distance * rise + span / 2 is a multiple of the span, or one less.
      if (const auto inverse = InverseModulo(distance, span)) {
        // Solves distance * rise = target modulo the span. With span 10 and distance 3 the inverse
        // is 7. On an even row the target is -5, or 5, so rise = 35 % 10 = 5 and 3 * 5 + 5 = 20 is
        // a multiple of 10. On an odd row the target is 4, rise is 8, and 24 + 5 = 29 is one less
        // than 30. The product can exceed 32 bits, hence int64_t.
        const int64_t target = (y % 2 ? span - 1 : 0) - span / 2;
        rise = static_cast<int>(((target % span + span) % span) * *inverse % span);
      }
    }
    const std::array pixel{low, low + span, low + rise};
    // The row turns the order of the channels, so smallest, largest and middle each visit every
    // plane.
    for (int k = 0; k < 3; ++k) src(y, x, (k + y) % 3) = Signed(pixel[k]);
  });
  std::array<Samples<int16_t>, 2> results{src, src};
  // Unsigned samples are their levels, and take the levels of the signed results.
  Samples<uint16_t> levels(kArea, 3);
  Visit(kArea, [&](int y, int x) {
    for (int k = 0; k < 3; ++k) levels(y, x, k) = static_cast<uint16_t>(src(y, x, k) ^ 0x8000);
  });
  std::array<Samples<uint16_t>, 2> unsignedResults{levels, levels};
  ForEachKernelLevel([&](bool useVector) {
    // Each form works in place on its own copy, chosen by the flag, so neither reads what the
    // other wrote.
    gTableKernels.RGBTone16(results[useVector], kArea, table.data());
    gTableKernels.RGBToneUnsigned16(unsignedResults[useVector], kArea, table.data());
  });
  EXPECT_EQ(results[0].All(), results[1].All());
  Samples<uint16_t> expected(kArea, 3);
  Visit(kArea, [&](int y, int x) {
    for (int k = 0; k < 3; ++k) expected(y, x, k) = static_cast<uint16_t>(results[0](y, x, k) ^ 0x8000);
  });
  for (const bool useVector : {false, true}) EXPECT_EQ(unsignedResults[useVector].All(), expected.All()) << useVector;

  // From one buffer into another of either form, or into the source's own memory, it is the routine in place.
  ForEachKernelLevel([&](bool useVector) {
    for (const uint16_t srcFlip : {0, 0x8000}) {
      for (const uint16_t dstFlip : {0, 0x8000}) {
        SCOPED_TRACE(testing::Message() << "vector " << useVector << ", flips " << srcFlip << ", " << dstFlip);
        Samples<uint16_t> from(kArea, 3), to(kArea, 3), wanted(kArea, 3);
        Visit(kArea, [&](int y, int x) {
          for (int k = 0; k < 3; ++k) {
            // The flips change only how a level is stored, so the same levels and the same results
            // serve all four combinations.
            from(y, x, k) = static_cast<uint16_t>(levels(y, x, k) ^ srcFlip);
            wanted(y, x, k) = static_cast<uint16_t>(expected(y, x, k) ^ dstFlip);
          }
        });
        Samples<uint16_t> inPlace = from;
        gTableKernels.RGBToneLevels16({from, to, srcFlip, dstFlip}, kArea, table.data());
        gTableKernels.RGBToneLevels16({inPlace, inPlace, srcFlip, dstFlip}, kArea, table.data());
        EXPECT_EQ(to.All(), wanted.All());
        EXPECT_EQ(inPlace.All(), wanted.All());
      }
    }
  });
}

// The vector form's float quotient drops the numerator's last bit, which the integer remainder must make up for at
// every span: each span with the middle channel at either end, next to them and halfway, with the largest new span and
// with a random one.
TEST(TableKernels, ToneFormsAgreeAtEverySpan) {
  constexpr int kSpans = 65535;
  // The low channel is 0 for every pixel here, so a table with 0 first and 65535 after it
  // stretches each span to the largest new one.
  std::vector<uint16_t> widest(65536, 65535), shuffled(65536);
  widest[0] = 0;
  std::minstd_rand random(5);
  for (uint16_t& entry : shuffled) entry = static_cast<uint16_t>(random());
  // For a span of 1 some of these coincide, but none falls outside 0 to span, so the value stays
  // the middle channel.
  const auto rises = [](int span) { return std::array{0, 1, span / 2, span - 1, span}; };
  const AreaSize area{static_cast<uint32_t>(rises(0).size()), kSpans};
  Samples<int16_t> src(area, 3);
  Visit(area, [&](int y, int x) {
    // Column x carries the span x + 1, so the 65535 columns go through each span from 1 to 65535
    // once.
    const int span = x + 1;
    const std::array pixel{0, span, rises(span)[size_t(y)]};
    for (int k = 0; k < 3; ++k) src(y, x, (k + x) % 3) = Signed(pixel[k]);
  });
  for (const auto* table : {&widest, &shuffled}) {
    std::array<Samples<int16_t>, 2> results{src, src};
    ForEachKernelLevel([&](bool useVector) { gTableKernels.RGBTone16(results[useVector], area, table->data()); });
    EXPECT_EQ(results[0].All(), results[1].All()) << (table == &widest ? "widest" : "shuffled");
  }
}

TEST(TableKernels, TetrahedraReproduceTheSmallestChannel) {
  // Trilinear interpolation would not: the minimum is linear only within each tetrahedron. Colours beyond the table
  // continue its edge cells.
  std::vector<uint16_t> nodes;
  for (int i = 0; i < 64; ++i) {
    const int a = i / 16, b = i / 4 % 4, c = i % 4;
    // Grid steps 0 to 3 times 21845 end exactly at 65535, which places the nodes at 0, 1/3, 2/3
    // and 1. The first channel varies slowest. Every node takes four entries, of which the last
    // stays 0 and has no output channel to compare.
    for (const int entry : {std::min({a, b, c}), a, c, 0}) nodes.push_back(entry * 21845);
  }
  auto src = Samples<float>(kPatch, 3).Randomize(-0.5, 1.5);
  ForEachKernelLevel([&](bool) {
    auto image = src;
    image(0, 0) = kNaN;
    gTableKernels.RGBTable3D32(image, kPatch, {4, nodes.data()});
    EXPECT_TRUE(HoldsPixels(
        image,
        [&](int y, int x) {
          // NaN stands for 0.
          const Triple c = {y == 0 && x == 0 ? 0 : src(y, x), src(y, x, 1), src(y, x, 2)};
          return Triple{std::min({c[0], c[1], c[2]}), c[0], c[2]};
        },
        1e-6));
  });
  // A colour in the last cell is read from it: in a table of squares 0.9 gives 0.8333, where the cell before would
  // continue to 0.6778.
  std::vector<uint16_t> squares;
  for (int i = 0; i < 64; ++i) {
    // The integer division loses less than one step of 65535, about 1.5e-5, well inside the
    // tolerance of 1e-4.
    for (const int entry : {i / 16, i / 4 % 4, i % 4, 0})
      squares.push_back(static_cast<uint16_t>(entry * entry * 65535 / 9));
  }
  ForEachKernelLevel([&](bool useVector) {
    auto image = Flat<float, 3>({0.9f, 0.9f, 0.9f});
    gTableKernels.RGBTable3D32(image, kPatch, {4, squares.data()});
    EXPECT_TRUE(IsFlat(image, {0.8333, 0.8333, 0.8333}, 1e-4)) << useVector;
  });

  const auto square = TableOf([](double x) { return x * x; }), root = TableOf([](double x) { return std::sqrt(x); });
  auto image = Flat<float, 3>({0.81f, 0.25f, 0.49f});
  // The root turns the colour into 0.9, 0.5, 0.7 and the table gives 0.5, 0.9, 0.7. Blending half
  // of each gives 0.7 in all three, which squares to 0.49. Blending after the decoding instead
  // would give 0.53 in the first channel.
  gTableKernels.RGBTable3D32(image, kPatch, {4, nodes.data(), 0.5f, {}, &root, &square});
  EXPECT_TRUE(IsFlat(image, {0.49, 0.49, 0.49}, 1e-5));
}

TEST(TableKernels, CurvesCanPreserveWhatTheirSpaceClips) {
  const dng_matrix_3by3 widen(2, 2, 2), narrow(0.5, 0.5, 0.5);
  const auto square = TableOf([](double x) { return x * x; });
  for (const bool preserve : {false, true}) {
    auto image = Flat<float, 3>({0.25f, 0.75f, 0.125f});
    gTableKernels.ToneTables32(image, kPatch, {&square, &square, &square}, {&widen, &narrow, preserve});
    // Widening takes the second channel to 1.5. Clipped, it becomes 1 and narrows to 0.5;
    // preserved, the 0.5 beyond 1 is added back after the curve and narrows to 0.75. The others
    // stay in range: 0.25 doubles, squares to 0.25 and halves to 0.125.
    EXPECT_TRUE(IsFlat(image, {0.125, preserve ? 0.75 : 0.5, 0.03125}, 1e-6));
  }
  // A NaN spreads to every channel on the way into the table's space, where each becomes 1.
  const dng_matrix_3by3 identity(1, 1, 1);
  ForEachKernelLevel([&](bool useVector) {
    auto image = Flat<float, 3>({kNaN, 0.5f, 0.5f});
    gTableKernels.ToneTables32(image, kPatch, {&square, &square, &square}, {&identity, &narrow, false});
    EXPECT_TRUE(IsFlat(image, {0.5, 0.5, 0.5}, 1e-6)) << useVector;
  });
}

const CameraToRGB32Params<3> kCamera{{2, 1.5f}, 0.875f, 0.625f, [] {
                                       std::array<Color, 3> rows;
                                       Visit({3, 3}, [&](int i, int j) { rows[i][j] = kMatrix.fRows[i][j] / 4096.0f; });
                                       return rows;
                                     }()};

// The reference for highlight rebuilding: what the channels hold above the clip brightens the
// clipped colour, and the unclipped conversion may then restore some of its differences.
Triple Rebuilt(const Color& sensed) {
  const double clip = kCamera.fClip, exposure = kCamera.fExposure;
  const Triple balanced{2.0 * sensed[0], 1.5 * sensed[1], sensed[2]};
  double excess = 0;
  for (double v : balanced) {
    v = std::min(v, 1 / exposure);
    // The part above the clip counts in three slopes: a third up to 1, a half up to 1.5, and whole
    // beyond. A channel at the cap of 1 / 0.625 = 1.6 adds 0.125 / 3 + 0.5 / 2 + 0.1, about 0.392.
    excess += std::clamp(v - clip, 0.0, 1 - clip) / 3 + std::clamp(v - 1, 0.0, 0.5) / 2 + std::max(v - 1.5, 0.0);
  }
  const Triple converted = TimesMatrix(Each(balanced, [=](double v) { return std::min(v, clip); }));
  Triple color = Each(
      converted, [=](double v) { return std::min(std::clamp(v, 0.0, clip) * exposure * (1 + excess / clip), 1.0); });
  // Without excess and with no converted channel over the clip nothing was lost, so the plain
  // result stands.
  if (excess == 0 && std::max({converted[0], converted[1], converted[2]}) <= clip) return color;
  const auto [low, high] = std::minmax({color[0], color[1], color[2]});
  // A channel may only rise, by no more than the spread of the clipped colour: with 0.5, 0.3 and
  // 0.2 the first may reach 0.8. A neutral result has no spread and therefore stays neutral. The
  // spread is taken before the loop changes the colour.
  for (int k = 0; k < 3; ++k)
    color[k] = std::clamp(TimesMatrix(balanced)[k] * exposure, color[k], std::min(color[k] + high - low, 1.0));
  return color;
}

TEST(CameraKernels, RebuildHighlightsAlikeInEveryForm) {
  auto src = Random<float>(4), image = src;
  gCameraKernels.ABCtoRGB32(image, image, kPatch, kCamera);
  EXPECT_TRUE(HoldsPixels(image, [&](int y, int x) { return Rebuilt(src.Pixel(y, x)); }, 1e-5));

  Samples<int16_t> levels(kPatch, 4), out(kPatch, 3);
  for (int k = 0; k < 4; ++k) levels.Set([&](int y, int x) { return std::round(src(y, x, k) * 65535) - 32768; }, k);
  // Captures by reference and so compares whatever the two buffers hold when called. The float
  // kernel must have filled image with matching parameters before each use.
  const auto matchesImage = [&] {
    return HoldsPixels(
        out, [&](int y, int x) { return Each(image.Pixel(y, x), [](double v) { return v * 65535 - 32768; }); }, 6);
  };
  // The same settings in fixed point: 8192 and 6144 are 2 and 1.5 in units of 4096, 57343 is 0.875
  // of 65535, and 20480 is 0.625 of 32768.
  gCameraKernels.ABCtoRGB16(levels, out, kPatch, {{8192, 6144}, 57343, 20480, kMatrix});
  EXPECT_TRUE(matchesImage());

  gCameraKernels.ABCtoRGB32(src, image, kPatch, {kCamera.fWhiteBalance, 1, 1, kCamera.fMatrix});
  gCameraKernels.ABCtoRGB16(levels, out, kPatch, {{8192, 6144}, 65535, 32768, kMatrix});
  EXPECT_TRUE(matchesImage());

  const CameraToRGB32Params<4> four{
      {2, 1.5f, 1.25f}, 0.875f, 0.625f, {{{1, 0, 0, 0}, {0, 0.5f, 0.5f, 0}, {-0.25f, 0, 0, 1.25f}}}};
  gCameraKernels.ABCDtoRGB32(src, image, kPatch, four);
  // This matrix has 2 fractional bits, so 4 stands for 1, 2 for 0.5, -1 for -0.25 and 5 for 1.25,
  // exactly the float rows above.
  gCameraKernels.ABCDtoRGB16(levels, out, kPatch,
                             {{8192, 6144, 5120}, 57343, 20480, {{{{4, 0, 0, 0}, {0, 2, 2, 0}, {-1, 0, 0, 5}}}, 2}});
  EXPECT_TRUE(matchesImage());
  // With empty local settings the local routine has to equal the global one. It overwrites src, so
  // it must stay the last step.
  gCameraKernels.ABCDtoRGBLocal32(src, src, kPatch, four, {});
  EXPECT_TRUE(SameImage(src, image));
}

TEST(CameraKernels, SoftBlendTakesASaturatedSensorToWhite) {
  const auto converted = [](Color sensed, float offset) {
    auto image = Flat(sensed);
    gCameraKernels.ABCtoRGBLocal32(image, image, kPatch, {{2, 1.5f}, 1, 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
                                   {offset});
    return image.Pixel(0, 0);
  };
  EXPECT_THAT(converted({1, 1, 1}, 0), ElementsAre(1, 1, 1));
  // The gains 2, 1.5 and 1 act relative to the largest, giving 1, 0.75 and 0.5 times the sample.
  // The same gains would turn a saturated {1, 1, 1} into {1, 0.75, 0.5}, where white is expected.
  EXPECT_THAT(converted({0.25f, 0.25f, 0.25f}, 0), ElementsAre(0.25, 0.1875, 0.125));
  // The gains alone give 0.625, 0.46875 and 0.3125. With this offset the last two are drawn 0.8 of
  // the way to the first.
  EXPECT_THAT(converted({0.625f, 0.625f, 0.625f}, 0.5f), ElementsAre(0.625, 0.59375, 0.5625));
  EXPECT_THAT(converted({1, 0.625f, 0.25f}, 0), testing::Pointwise(testing::FloatEq(), Color{1, 0.6015625f, 0.125f}));
}

TEST(CameraKernels, LocalWhiteBalanceReadsItsTablesByTemperatureAndTint) {
  Samples<float> tables({5, 5}, 3), temperature(kPatch, 1, 1), tint(kPatch, 1, -2);
  // The whole part of an entry tells the channel, the tenths the row and the hundredths the
  // column, so a wrong lookup can be read off the result.
  for (int k = 0; k < 3; ++k) tables.Set([=](int y, int x) { return k + 0.1 * y + 0.01 * x; }, k);
  const auto balanced = [&](PlaneView<const float> t, PlaneView<const float> n, bool active) {
    auto image = Flat<float, 3>({0.5f, 0.5f, 0.5f});
    gCameraKernels.ABCWhiteBalanceLocalTempTint32(image, image, kPatch, {2, 1}, {0, true}, {t, n, tables, 4}, active);
    return image;
  };
  auto image = balanced(temperature, tint, true);
  EXPECT_TRUE(IsFlat(image, {0.1525, 1.305, 2.305}, 1e-6));
  image = balanced({}, tint, true);
  // Without a temperature the lookup lands one row below that for a temperature of 1. The entries
  // are 0.1 smaller, which shows in full in the last two channels and halved in the first.
  EXPECT_TRUE(IsFlat(image, {0.1025, 1.205, 2.205}, 1e-6));
  for (auto unchanged : {balanced({}, {}, true), balanced(temperature, tint, false)})
    EXPECT_TRUE(IsFlat(unchanged, {0.5, 0.5, 0.5}));
}

TEST(CameraKernels, GrayLimitsEachChannelAndTheSum) {
  auto src = Flat<uint16_t, 3>({40000, 1000, 500}), gray = src;
  gCameraKernels.ABCtoGray16(src, gray, kPatch, {{8192, 6144}, {1024, 2048, -4096}});
  // Channels are limited before they are weighted: 40000 * 2 stops at 65535, so the sum is 65535 /
  // 4 + 1500 / 2 - 500 = 16633.75, which rounds to 16634. In the second call the sum itself,
  // 66285, is limited.
  EXPECT_TRUE(IsFlat(gray, {16634}));
  gCameraKernels.ABCtoGray16(src, gray, kPatch, {{8192, 6144}, {4096, 2048, 0}});
  EXPECT_TRUE(IsFlat(gray, {65535}));
}

TEST(HueKernels, HueFormRoundTrips) {
  auto src = Random<float>(3), back = src;
  Samples<float> form(kPatch, 4);
  gHueKernels.RGBToHueMinMax32(src, form, kPatch);
  EXPECT_TRUE(Holds(form[2], kPatch, [&](int y, int x) { return ToHSV(src.Pixel(y, x))[0]; }, 1e-5));
  // Adds none, one or two whole turns to the hue, which the way back has to wrap.
  Visit(kPatch, [&](int y, int x) { form(y, x, 2) += 6 * (x % 3); });
  gHueKernels.HueMinMaxToRGB32(form, back, kPatch);
  EXPECT_TRUE(SameImage(back, src, 1e-5));
}

TEST(HueKernels, TablesChangeHueSaturationAndLightness) {
  const float hues[] = {1, 4, 4}, none[3] = {}, more[] = {0.6f, 0.6f, 0.6f}, less[] = {-0.5f, -0.5f, -0.5f};
  const auto adjusted = [&](std::array<float, 4> pixel, const float* saturation, const float* lightness) {
    auto form = Flat(pixel), local = form;
    const HueTables tables{{hues, 1}, {saturation, 1}, {lightness, 1}};
    gHueKernels.AdjustHSLByHue32(form, kPatch, tables);
    gHueKernels.AdjustHSLByHueLocal32(local, kPatch, tables, {}, {});
    // With no local amounts given, the local routine must do what the global one does.
    EXPECT_TRUE(SameImage(local, form, 1e-6));
    return form;
  };
  // The planes are the smallest channel, the largest, the hue and the chroma. Hue 3 is half a
  // turn, midway between the entries 1 and 4, hence 2.5. Lower saturation halves the spread about
  // the midpoint 0.4; the case after it raises saturation and keeps the largest channel at 0.6.
  auto form = adjusted({0.2f, 0.6f, 3, 0.4f}, less, none);
  EXPECT_TRUE(IsFlat(form, {0.3, 0.5, 2.5, 0.4}, 1e-6));
  form = adjusted({0.2f, 0.6f, 3, 0.4f}, more, none);
  EXPECT_TRUE(IsFlat(form, {0.6 - 0.6 * (2.0 / 3) / (1 - 0.5 * 0.8 / 3), 0.6}, 1e-6));
  form = adjusted({0, 0.5f, 3, 1}, none, less);
  EXPECT_TRUE(IsFlat(form, {0, 0.375 * (1 - 0.625 / 2)}, 1e-6));
  // A grey has no hue to look up, so strong amounts must leave it as it is.
  form = adjusted({0.4f, 0.4f, 0, 0}, more, more);
  EXPECT_TRUE(IsFlat(form, {0.4, 0.4, 0}, 1e-7));
}

TEST(HueKernels, LocalContrastHasItsSlopeAtThePivot) {
  const auto toned = [](float value, float exposure, float contrast) {
    gHueKernels.AdjustExposureContrastLocal32({&value}, {1, 1}, {{&exposure}, {&contrast}, 0.25f});
    return value;
  };
  EXPECT_FLOAT_EQ(toned(0.2f, 0.5f, 0), 0.5f);
  for (const float stops : {-2, -1, 1, 2}) {
    EXPECT_NEAR(toned(0.25f, 0, stops / 0.75f), 0.25, 1e-6);
    // Measures the slope by a small step up from the pivot, which itself must not move. A contrast
    // of 4/3 amounts to one stop and so to a slope of 2.
    EXPECT_NEAR((toned(0.2501f, 0, stops / 0.75f) - 0.25) / 1e-4, std::exp2(stops), 0.02);
  }
}

// Where the contrast bend alone gives the slope, the rational curve is left out: through it, twice the bent value less
// 1 would lose what a deep shadow holds.
TEST(HueKernels, GentleLocalContrastKeepsDeepShadows) {
  constexpr float kPivot = 0.25f;
  for (const float stops : {0.2f, 0.5f}) {
    for (const float value : {1e-7f, 3e-7f, 1e-6f}) {
      float toned = value, exposure = 0, contrast = stops / 0.75f;
      gHueKernels.AdjustExposureContrastLocal32({&toned}, {1, 1}, {{&exposure}, {&contrast}, kPivot});
      const double odds = (1 - kPivot) / kPivot;
      // Moves the pivot to one half: 0.25 with odds of 3 gives 0.75 / (0.75 + 0.75). The bend on
      // the next line vanishes at 0 and at one half and has the slope 2^stops there; the last
      // expression undoes the centring.
      const double centred = odds * value / (odds * value + 1 - value);
      const double bent = centred + (FastExp2(stops) - 1) * 0.125 * (Square(4 * centred - 1) - 1);
      // Compares the ratio, since an absolute tolerance would accept nearly anything for values
      // near 1e-7.
      EXPECT_NEAR(toned / (bent / (odds * (1 - bent) + bent)), 1, 0.01) << value << " at " << stops << " stops";
    }
  }
}

TEST(HueKernels, VibranceFollowsItsFormula) {
  auto red = Flat<float, 3>({0.25f, 0.5f, 0}), blue = Flat<float, 3>({0.25f, 0.5f, 4}), muted = blue;
  const auto expected = [](double skin, double strength) {
    const double high = 0.5 * (1 + 0.4375 * strength * 0.125);
    // Both pixels start at a saturation of 0.5, and the result may exceed 1. For blue, high is
    // 0.5546875 and the saturation 0.5 / 0.375 = 1.333, so the smallest channel goes to about
    // -0.185 and must not be clamped.
    return std::vector{high - high * 0.5 / (1 - (5.0 / 6 - 17.0 / 42 * skin) * strength * 0.375), high};
  };
  gHueKernels.HSLTunerHueWeighted32(red, kPatch, 2);
  EXPECT_TRUE(IsFlat(red, expected(0.75, 3.5), 1e-6));
  gHueKernels.HSLTunerHueWeighted32(blue, kPatch, 2);
  EXPECT_TRUE(IsFlat(blue, expected(0, 2), 1e-6));
  gHueKernels.HSLTunerPair32(muted, kPatch, -1);
  EXPECT_TRUE(IsFlat(muted, {0.390625 * (1 - 0.140625), 0.390625}, 1e-6));
}

TEST(HueKernels, VibranceOnColoursMatchesTheHueForm) {
  for (const float amount : {0.4f, 1.0f, -0.4f, -1.0f}) {
    SCOPED_TRACE(amount);
    auto src = Random<float>(3, 5);
    // Greys, and black, which the tuners leave alone.
    Visit(kPatch, [&](int y, int x) {
      if (x % 5 == 0) src(y, x, 1) = src(y, x, 2) = src(y, x, 0);
    });
    // Black has a largest channel of 0, by which no saturation can be divided.
    src(0, 1, 0) = src(0, 1, 1) = src(0, 1, 2) = 0;
    auto chained = src, direct = src;
    Samples<float> form(kPatch, 4);
    gHueKernels.RGBToHueMinMax32(src, form, kPatch);
    // The sign of the amount picks the hue-form routine, whereas the direct one takes either sign.
    if (amount > 0) gHueKernels.HSLTunerHueWeighted32(form, kPatch, amount);
    if (amount < 0) gHueKernels.HSLTunerPair32(form, kPatch, amount);
    gHueKernels.HueMinMaxToRGB32(form, chained, kPatch);
    gHueKernels.HSLTunerRGB32(direct, kPatch, amount);
    EXPECT_TRUE(SameImage(direct, chained));
    // Makes sure that the tuner did something; two untouched images would also match each other.
    EXPECT_FALSE(SameImage(direct, src, 1e-3));
  }
}

TEST(HueKernels, VibranceOnLevelsConvertsAsThePipeWould) {
  // Runs of either length, greys among the colours, and levels at both ends.
  auto src = Random<uint16_t>(3, 9, {3, 300});
  Visit(src.Size(), [&](int y, int x) {
    if (x % 7 == 0) src(y, x, 1) = src(y, x, 2) = src(y, x, 0);
    // Runs after the greys, so a column in both series, such as 77, ends up coloured. Even columns
    // get a 0 and odd ones 65535, in a channel that moves with the column.
    if (x % 11 == 0) src(y, x, x % 3) = x % 2 ? 65535 : 0;
  });
  for (const float amount : {0.4f, -0.7f}) {
    SCOPED_TRACE(amount);
    EXPECT_TRUE(ConvertsAsItGoes(
        src, [&](const Levels16& levels, AreaSize size) { gHueKernels.HSLTunerRGB16(levels, size, amount); },
        [&](PlaneSet<float, 3> rgb, AreaSize size) { gHueKernels.HSLTunerRGB32(rgb, size, amount); }));
  }
}

TEST(HueKernels, GrayAndToning) {
  std::vector<float> weights(74);
  weights[0] = 0.5f;
  // The 72 steps go round six units of hue, twelve to each, so entry 48 belongs to hue 4, the pure
  // blue tested below. Entry 0 is red, and a grey takes no weight.
  weights[48] = -0.5f;
  const auto gray = [&](Color c) {
    gHueKernels.HueWeightedGray32({{&c[0], &c[1], &c[2]}}, {&c[0]}, {1, 1}, {weights.data(), 72});
    return c[0];
  };
  EXPECT_EQ(gray({1.5f, 1.5f, 1.5f}), 1.5f);
  EXPECT_EQ(gray({1, 0, 0}), 0.5f);
  EXPECT_NEAR(gray({0.2f, 0.2f, 0.6f}), 0.25 / (12 - 6.75), 1e-5);

  auto image = Flat<float, 3>({0.5f, 0.5f, 1}), amounts = Flat<float, 2>({1.9375f, 0});
  gHueKernels.LocalColorToning32(image, kPatch, amounts[0], amounts[1]);
  const double bend = 1.9375 / std::sqrt(2) / 4 / 84;
  // The channel already at 1 must stay there, while the two equal ones part in the ratio 22 to 10.
  EXPECT_TRUE(IsFlat(image, {0.5 + 22 * bend, 0.5 + 10 * bend, 1}, 1e-6));
}

TEST(HueSatTableKernels, InterpolateAlongAllAxes) {
  // The entries are linear in saturation and value; over the hues they rise to cyan and fall again.
  std::vector<HueSatEntry> entries;
  for (int layer = 0; layer < 3; ++layer) {
    Visit({7, 5}, [&](int h, int s) {
      // Seven hues are stored for six steps, the last equal to the first, so that interpolation
      // can run past the end. At strength 0.5 the offsets and the distance of the scales from 1
      // are halved: saturation scales by 0.75 + 0.4 * s and the first layer's value by 1.1.
      entries.push_back({0.2f * std::abs(h - 3) - 0.5f, 0.5f + 0.2f * s, 1.2f - 0.2f * layer});
    });
  }
  auto src = Random<float>(3), flat = src, deep = src, encoded = src;
  const auto expected = [&](auto scaleValue) {
    return [&, scaleValue](int y, int x) {
      const auto [h, s, v] = ToHSV(src.Pixel(y, x));
      return FromHSV(h + 0.1 * std::abs(h - 3) - 0.25, std::min(s * (0.75 + 0.4 * s), 1.0),
                     std::min(scaleValue(v), 1.0));
    };
  };
  gHueSatTableKernels.HueSatMap2D32(flat, kPatch, {entries.data(), 6, 5, 3}, 0.5f);
  EXPECT_TRUE(HoldsPixels(flat, expected([](double v) { return 1.1 * v; }), 1e-5));
  gHueSatTableKernels.HueSatMap3D32(deep, kPatch, {entries.data(), 6, 5, 3}, {2}, 0.5f);
  // The value is doubled and limited to 1 before it selects the layer, so from 0.5 upwards the
  // last layer applies, with a scale of 0.9.
  EXPECT_TRUE(HoldsPixels(deep, expected([](double v) { return (1.1 - 0.2 * std::min(2 * v, 1.0)) * v; }), 1e-5));
  const auto square = TableOf([](double x) { return x * x; }), root = TableOf([](double x) { return std::sqrt(x); });
  gHueSatTableKernels.HueSatMap3D32(encoded, kPatch, {entries.data(), 6, 5, 3}, {1, &root, &square}, 0.5f);
  // The layer is chosen and the scale applied on the square root of the value, so after decoding
  // the scale counts squared.
  EXPECT_TRUE(HoldsPixels(encoded, expected([](double v) { return std::pow(1.1 - 0.2 * std::sqrt(v), 2) * v; }), 1e-5));
}

TEST(WhiteBalanceKernels, LeaveOutClippedPixelsAndWeightTheRest) {
  const auto& k = gWhiteBalanceKernels;
  const uint16_t first[] = {64510, 64511, 10, 7}, second[] = {0, 5, 20, 1}, third[] = {0, 5, 30, 7};
  const PlaneSet<const uint16_t, 3> row{{first, second, third}};
  // A pixel is dropped as a whole once a channel reaches the limit: the second has 64511 and its
  // fives are missing too, while 64510 still counts. The first sum is 64510 + 10 + 7.
  EXPECT_THAT(k.SumUnclipped16(row, {1, 4}, 64511), ElementsAre(64527, 21, 37));
  // Each pixel is weighted by its smallest channel: 0 for the first, 10 for the third and 1 for
  // the last, so the first sum is 10 * 10 + 7 * 1 = 107.
  EXPECT_THAT(k.SumUnclippedMinWeighted16(row, {1, 4}, 64511), ElementsAre(107, 201, 307));
  // Only the third pixel adds to these sums, with its mask of 30: 10 * 30 = 300. The last one,
  // with a mask of 7, adds nothing.
  EXPECT_THAT(k.SumUnclippedMaskWeighted16(row, {{third, third, third}}, {1, 4}, 64511), ElementsAre(300, 600, 900));

  const auto neutralWeight = [&](std::array<uint16_t, 3> p) {
    // For a single pixel the sum is the sample times its weight, so dividing by the sample
    // recovers the weight.
    return k.SumUnclippedNeutralWeighted16({{&p[0], &p[1], &p[2]}}, {1, 1}, 64511, 1.0f / 1024)[0] / p[0];
  };
  EXPECT_EQ(neutralWeight({512, 512, 512}), 4096u);
  EXPECT_EQ(neutralWeight({10, 10, 10}), 0u);
  EXPECT_LT(neutralWeight({512, 512, 900}), 1000u);
  // At a scale of 1 / 1024 these greys are brighter than 1, and their weight must hold at 65536
  // rather than grow on.
  for (uint16_t over = 1100; over < 1200; ++over) EXPECT_EQ(neutralWeight({over, over, over}), 65536u);
}

}  // namespace
}  // namespace test
