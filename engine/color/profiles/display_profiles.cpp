#include "color/profiles/display_profiles.h"

#include <algorithm>
#include <cmath>

#include "color/profiles/builder.h"
#include "color/profiles/text.h"

namespace {

// D50 in 16.16 fixed point: 63190 / 65536 is about 0.9642.
constexpr HuxFixedXYZ kIlluminant = {63190, 65536, 54060};

// Turns a result that could not be computed into a bad parameter.
template <class T>
T Required(const std::optional<T>& value) {
  HuxRequire(value.has_value(), HuxResult::kBadParameter);
  return *value;
}

/// A Unicode text that begins with the whole of the ASCII one is taken to say the same, and is left out.
bool RepeatsText(std::string_view ascii, std::u16string_view unicode) {
  // A byte of 0x80 or more matches nothing, as its meaning depends on an encoding.
  const auto isSame = [](char a, char16_t u) { return static_cast<unsigned char>(a) < 0x80 && char16_t(a) == u; };
  return unicode.empty() ||
         (unicode.size() >= ascii.size() && std::ranges::equal(ascii, unicode.substr(0, ascii.size()), isSame));
}

// Without a description the tag gets `otherwise`; an empty one is an error, not a reason to fall
// back.
CProfileTag MakeDescription(const HuxString* description, std::string_view otherwise) {
  if (!description) return CDescriptionTag(otherwise);
  const std::string& ascii = description->EightBitText();
  HuxRequire(!ascii.empty(), HuxResult::kBadDescription);
  const std::u16string* unicode = description->DefaultUnicode();
  return unicode && !RepeatsText(ascii, *unicode) ? CDescriptionTag(ascii, *unicode) : CDescriptionTag(ascii);
}

HuxProfileBuilder StartProfile(HuxSpace space, HuxTriple white, const HuxDisplayProfileOptions& options) {
  const RenderingIntent intent =
      options.fIntent == RenderingIntent::kOfSource ? RenderingIntent::kRelative : options.fIntent;
  HuxProfileHeader header = MakeProfileHeader(HuxDeviceClass::kDisplay, space, HuxSpace::kXYZ, intent, options.fDate);
  header.fIlluminant = kIlluminant;

  HuxProfileBuilder builder(header);
  builder.AddTag(CCopyrightTag(CopyrightText(header)));
  builder.AddTag(
      MakeDescription(options.fDescription, space == HuxSpace::kGray ? "Gray Display Profile" : "RGB Display Profile"));
  // To the precision of 16-bit XYZ.
  for (double& component : white) component = std::round(component * 32768) / 32768;
  builder.AddTag(CXYZTag(kWhitePointTag, white));
  return builder;
}

// Black is rounded to 16 bits: 0.001 becomes 66 / 65535. Values outside 0..1 are clamped first.
CProfileTag MakeCurve(std::vector<uint32_t> signatures, double gamma, double black) {
  // A tag holds the gamma in 256ths, in 16 bits.
  HuxRequire(gamma * 256 >= 0.5 && gamma < 256, HuxResult::kBadParameter);
  return CTRCTag(std::move(signatures), gamma, std::round(Clamp01(black) * UINT16_MAX) / UINT16_MAX);
}

bool AreAlike(const HuxTriple& values, double tolerance) {
  return std::ranges::max(values) - std::ranges::min(values) <= tolerance;
}

}  // namespace

HuxProfileRef HuxBuildGrayDisplayProfile(HuxGlobals& globals, const HuxGrayDisplayDesc& display,
                                         const HuxDisplayProfileOptions& options) {
  HuxProfileBuilder builder = StartProfile(HuxSpace::kGray, display.fWhite, options);
  // Just the Y of black and white counts: 0.5 against 100 gives 0.005.
  builder.AddTag(MakeCurve({kGrayCurveTag}, display.fGamma, display.fBlack[1] / display.fWhite[1]));
  return builder.Finish(globals);
}

HuxProfileRef HuxBuildRGBDisplayProfile(HuxGlobals& globals, const HuxColorants& colorants,
                                        const HuxDisplayProfileOptions& options) {
  HuxProfileBuilder builder = StartProfile(HuxSpace::kRGB, colorants.fWhite, options);
  const HuxMatrix34 adaptation = Required(BradfordAdaptationMatrix(colorants.fWhite, FromFixed(kIlluminant)));
  HuxMatrix34 matrix = MultiplyMatrix34(adaptation, Matrix34OfColumns(colorants.fPrimaries));
  // Solves for the amounts of the three primaries that make up the adapted black, so that each
  // curve can have its own. This uses the matrix before it is rounded.
  const HuxTriple black = ApplyMatrix34(Required(InvertMatrix34(matrix)), ApplyMatrix34(adaptation, colorants.fBlack));

  QuantizeMatrixRows(matrix, kFixedOne);
  for (size_t k = 0; k < 3; ++k) builder.AddTag(CXYZTag(kColorantTags[k], {matrix[0][k], matrix[1][k], matrix[2][k]}));
  // Both tolerances are finer than the steps of a curve tag, 1/256 for gamma and 1/65535 for
  // black, so one curve can serve the three channels.
  if (AreAlike(colorants.fGammas, 1e-4) && AreAlike(black, 1e-5)) {
    builder.AddTag(MakeCurve({kCurveTags.begin(), kCurveTags.end()}, colorants.fGammas[0], black[0]));
  } else {
    for (size_t k = 0; k < 3; ++k) builder.AddTag(MakeCurve({kCurveTags[k]}, colorants.fGammas[k], black[k]));
  }
  return builder.Finish(globals);
}

HuxProfileRef HuxBuildRGBDisplayProfile(HuxGlobals& globals, const HuxRGBDisplayDesc& display,
                                        const HuxDisplayProfileOptions& options) {
  return HuxBuildRGBDisplayProfile(globals, Required(PrimariesToColorants(display)), options);
}
