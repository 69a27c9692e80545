/*
 * Builds RGB video profiles from a four-letter id. HuxMakeVideoProfile looks up the primaries and
 * the code range, fills a header and hands the tags to a builder. Its tables sample no colours:
 * each is a chain of parametric curves, a matrix and identity curves, written once towards XYZ and
 * once back with the matrix inverted. Both directions draw on the same Rec. 709 constants, so a
 * change to one of them reaches both.
 */
#include <algorithm>
#include <cmath>

#include "color/profiles/builder.h"
#include "color/profiles/built_in.h"

namespace {

/// The third letter of an id chooses the primaries, and the fourth the range of codes.
struct Primaries {
  char letter;
  std::u16string_view name;
  /// The rows X, Y and Z, adapted to D50.
  std::array<HuxFixedXYZ, 3> rows;
};

// In units of 1/65536. A row adds up to the media white, as 14581 + 46983 + 3972 = 65536 does for
// Y of HDTV, so that RGB 1, 1, 1 lands on white; new values have to keep these sums.
constexpr Primaries kPrimaries[] = {
    {'h', u"HDTV (Rec. 709)", {{{28577, 25238, 9375}, {14581, 46983, 3972}, {912, 6362, 46786}}}},
    {'n', u"SDTV NTSC", {{{27282, 25769, 10139}, {14528, 46090, 4918}, {894, 5985, 47181}}}},
    {'p', u"SDTV PAL", {{{29835, 24091, 9264}, {15223, 46388, 3925}, {952, 6873, 46235}}}},
};

struct CodeRange {
  char letter;
  std::u16string_view suffix;
  double black, white;
};

// Black and white are fractions of full scale. Ten-bit codes fill the upper bits of a 16-bit
// sample, so 64 becomes 64 * 64 = 4096 of 65535.
constexpr CodeRange kRanges[] = {
    {'f', u"", 0, 1},
    {'s', u" 16-235", 16.0 / 255, 235.0 / 255},
    {'S', u" 64-940", 64 * 64.0 / 65535, 940 * 64.0 / 65535},
};

// The transfer function of Rec. 709: 4.5 x below 0.018, and 1.099 x^0.45 - 0.099 from there.
constexpr double kToeSlope = 4.5, kToeEnd = 0.018, kGain = 1.099, kExponent = 0.45, kOffset = 0.099;

constexpr HuxMatrix34 kD65ToD50 = {
    {{1.047886, 0.02291877, -0.0502161}, {0.02958178, 0.99048352, -0.01707871}, {-0.00925188, 0.01507261, 0.75167813}}};

CProfileTag DecodingCurve(const CodeRange& range) {
  const double span = range.white - range.black, start = range.black / span;
  return CParametricCurveTag(
      {}, 4,
      std::array{1 / kExponent, 1 / span / kGain, (kOffset - start) / kGain, 1 / span / kToeSlope,
                 kToeEnd * kToeSlope * span + range.black, 0.0, -start / kToeSlope});
}

CProfileTag EncodingCurve(const CodeRange& range) {
  const double span = range.white - range.black;
  // The factor kGain * span moves inside the power, hence the exponent 1 / 0.45 on it. At x = 1
  // the curve gives 1.099 span - 0.099 span + black, which is white.
  return CParametricCurveTag({}, 4,
                             std::array{kExponent, std::pow(kGain * span, 1 / kExponent), 0.0, kToeSlope * span,
                                        kToeEnd, range.black - kOffset * span, range.black});
}

/// From linear RGB to XYZ as tables hold it, with black lifted to `black` and white left alone.
HuxMatrix34 ToConnection(const Primaries& primaries, const HuxTriple& black) {
  constexpr HuxTriple kWhite = {0.9642, 1, 0.8249};
  HuxMatrix34 matrix;
  for (size_t i = 0; i < 3; ++i) {
    const HuxTriple row = ToConnectionXYZ(primaries.rows[i]);
    // A row sums to the white, so this scale and the added black leave white in place: for Y,
    // 0.9965269 + 0.0034731 = 1.
    const double scale = 1 - black[i] / kWhite[i];
    matrix[i] = {row[0] * scale, row[1] * scale, row[2] * scale, black[i] / kConnectionXYZRange};
  }
  return matrix;
}

void AddTables(HuxProfileBuilder& builder, const Primaries& primaries, const CodeRange& range) {
  constexpr HuxTriple kPerceptualBlack = {0.00336, 0.0034731, 0.00287};
  const HuxMatrix34 perceptual = ToConnection(primaries, kPerceptualBlack), relative = ToConnection(primaries, {});
  // A curve tag without samples is the identity in ICC profiles.
  const std::vector identities(3, CTRCTag({}, std::span<const uint16_t>()));

  // An "mAB " tag runs its M curves before the matrix and an "mBA " tag after it, so the curves
  // decode on the way to XYZ and encode on the way back.
  for (const bool isForward : {true, false}) {
    const auto& tags = isForward ? kToConnectionTags : kFromConnectionTags;
    const auto add = [&](std::vector<uint32_t> signatures, const HuxMatrix34& matrix) {
      builder.AddTag(CLutTag(std::move(signatures), isForward ? FourCC("mAB ") : FourCC("mBA "),
                             {.fB = identities,
                              .fMatrix = isForward ? matrix : InvertMatrix34(matrix),
                              .fM = std::vector(3, isForward ? DecodingCurve(range) : EncodingCurve(range))}));
    };
    add({tags[0], tags[2]}, perceptual);
    add({tags[1]}, relative);
  }
}

template <class Entry, size_t kCount>
const Entry& EntryFor(const Entry (&entries)[kCount], uint32_t letter) {
  // The cast keeps the lowest byte, so callers shift the id without masking it.
  const Entry* entry = std::ranges::find(entries, static_cast<char>(letter), &Entry::letter);
  HuxRequire(entry != std::end(entries), HuxResult::kUnknownBuiltIn);
  return *entry;
}

}  // namespace

HuxProfileRef HuxMakeVideoProfile(HuxGlobals& globals, HuxBuiltin id) {
  constexpr HuxFixedXYZ kMediaWhite = {63190, 65536, 54060};
  const Primaries& primaries = EntryFor(kPrimaries, static_cast<uint32_t>(id) >> 8);
  const CodeRange& range = EntryFor(kRanges, static_cast<uint32_t>(id));

  HuxProfileHeader header = MakeProfileHeader(HuxDeviceClass::kInput, HuxSpace::kRGB, HuxSpace::kXYZ,
                                              RenderingIntent::kRelative, HuxDateTime{2007, 10, 24});
  header.fVersion = 0x04200000;
  header.fPlatform = header.fManufacturer = 0;

  HuxProfileBuilder builder(header);
  builder.AddTag(CCopyrightMLUCTag(CopyrightText(header)));
  builder.AddTag(CDescriptionMLUCTag(std::u16string(primaries.name).append(range.suffix)));
  builder.AddTag(CXYZTag(kWhitePointTag, FromFixed(kMediaWhite)));
  AddTables(builder, primaries, range);
  builder.AddTag(CChromaticAdaptationTag(kD65ToD50));
  builder.AddTag(CTechnologyTag(FourCC("vidc")));
  builder.AddTag(CImageStateTag(FourCC("fpce")));
  // An ICC profile ID is a checksum of the profile's contents, so it is set once the tags are in.
  builder.SetProfileID();
  return builder.Finish(globals);
}
