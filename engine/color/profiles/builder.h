#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "color/profiles/profile.h"

struct HuxDisplayModel;
struct HuxFunction1D;

/// A tag's data, ready to be stored under one or more signatures.
struct CProfileTag {
  std::vector<uint32_t> fSignatures;
  HuxWriteStream fData;

  /// Starts the data with its type and the reserved bytes.
  CProfileTag(std::vector<uint32_t> signatures, uint32_t type) : fSignatures(std::move(signatures)) {
    fData.Write(type, uint32_t{0});
  }
};

CProfileTag CXYZTag(uint32_t signature, const HuxTriple& xyz);
CProfileTag CCopyrightTag(std::string_view text);

/// Of the type "desc".
CProfileTag CDescriptionTag(std::string_view ascii, std::u16string_view unicode = {});

// Of the type "mluc", in American English.
CProfileTag CDescriptionMLUCTag(std::u16string_view text);
CProfileTag CCopyrightMLUCTag(std::string_view text);

/// Offsets are not stored.
CProfileTag CChromaticAdaptationTag(const HuxMatrix34& matrix);
CProfileTag CTechnologyTag(uint32_t technology);
CProfileTag CImageStateTag(uint32_t state);

/// Raises "parm" unless there are as many parameters as the function takes: 1, 3, 4, 5 or 7, and none from 5 on.
CProfileTag CParametricCurveTag(std::vector<uint32_t> signatures, uint16_t function,
                                std::span<const double> parameters);

/// black + (1 - black) x^gamma.
CProfileTag CTRCTag(std::vector<uint32_t> signatures, double gamma, double black = 0);

/// black + (1 - black) times each sample; without samples, the identity.
CProfileTag CTRCTag(std::vector<uint32_t> signatures, std::span<const uint8_t> samples, double black = 0);
CProfileTag CTRCTag(std::vector<uint32_t> signatures, std::span<const uint16_t> samples, double black = 0);

/// The function from 0 to 1, divided by the scale.
CProfileTag CTRCTag(std::vector<uint32_t> signatures, const HuxFunction1D& function, double scale = 1);

/// The relative luminance along the model's first channel.
CProfileTag CTRCTag(std::vector<uint32_t> signatures, const HuxDisplayModel& model);

/// What a modular table holds, in the order in which it is stored. Anything may be left out.
struct CLutElements {
  uint8_t fInputs = 3;
  uint8_t fOutputs = 3;
  /// Curves are the data of "curv" or "para" tags.
  std::vector<CProfileTag> fB = {};
  std::optional<HuxMatrix34> fMatrix = {};
  std::vector<CProfileTag> fM = {};
  std::array<uint8_t, 16> fGridPoints = {};
  std::variant<std::monostate, std::vector<uint8_t>, std::vector<uint16_t>> fGrid = {};
  std::vector<CProfileTag> fA = {};
};

/// `type` is "mAB " or "mBA ".
CProfileTag CLutTag(std::vector<uint32_t> signatures, uint32_t type, const CLutElements& elements);

/// An "mft1" or "mft2" table, by the width of `Sample`, whose input and output curves are identities.
template <class Sample>
CProfileTag CLegacyLutTag(std::vector<uint32_t> signatures, uint8_t inputs, uint8_t outputs, uint8_t points,
                          const std::vector<Sample>& grid, const HuxTriple& xyzGains = {1, 1, 1});

/// Lays out a profile, with its tags in the order in which they were added.
class HuxProfileBuilder {
 public:
  explicit HuxProfileBuilder(const HuxProfileHeader& header) : fHeader(header) {}

  /// Raises "parm" for a 33rd.
  void AddTag(CProfileTag tag);

  /// After the last tag: puts the digest of the whole into the header.
  void SetProfileID() { fHeader.fID = HuxComputeProfileID(Write()); }

  std::vector<uint8_t> Write() const;
  HuxProfileRef Finish(HuxGlobals& globals) const { return HuxProfile::Open(globals, Write()); }

 private:
  HuxProfileHeader fHeader;
  std::vector<CProfileTag> fTags;
};

/// The header of a profile that the engine makes, dated now unless a date is given.
HuxProfileHeader MakeProfileHeader(HuxDeviceClass deviceClass, HuxSpace space, HuxSpace connection,
                                   RenderingIntent intent, const std::optional<HuxDateTime>& date = {});

/// The text of their copyright tags.
std::string CopyrightText(const HuxProfileHeader& header);

/// A profile that is the same bytes every time, with the tags that all have: description, copyright and a D50 white.
HuxProfileBuilder StartBuiltinProfile(HuxDeviceClass deviceClass, HuxSpace space, HuxSpace connection,
                                      RenderingIntent intent, std::string_view description);
