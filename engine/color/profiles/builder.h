#pragma once

#include <string_view>
#include <vector>

#include "color/profiles/profile.h"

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

/// black + (1 - black) x^gamma.
CProfileTag CTRCTag(std::vector<uint32_t> signatures, double gamma, double black = 0);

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
