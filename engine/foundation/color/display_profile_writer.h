#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/streams/memory_stream.h"

class dng_1d_function;

/// Assembles an ICC display profile of the matrix-and-curve kind, with one curve for all channels.
class DisplayProfileWriter {
 public:
  using XYZ = std::array<double, 3>;

  struct Header {
    bool gray = false;
    bool version4 = false;      ///< Otherwise 2.1.
    bool colorimetric = false;  ///< The rendering intent, otherwise perceptual.
  };

  explicit DisplayProfileWriter(Header header);

  /// Texts are ASCII.
  void AddDescription(uint32_t tag, std::string_view text);
  void AddCopyright(std::string_view text);
  void AddXYZ(uint32_t tag, const XYZ& xyz);
  void AddSignature(uint32_t tag, uint32_t signature);
  /// Row by row.
  void AddAdaptation(const std::array<double, 9>& matrix);
  void AddD50ViewingConditions(const XYZ& illuminant, const XYZ& surround);
  void AddD65Measurement(double flare);

  // The curve, from encoded values to linear light. Call one of these.
  void SetPowerCurve(double gamma);
  /// g, a, b, c, d of (a x + b)^g, which gives way to c x below x = d.
  void SetParametricCurve(const std::array<double, 5>& parameters);
  void SetSampledCurve(const dng_1d_function& curve, uint32_t sampleCount);

  std::vector<uint8_t> Finish();

 private:
  struct Tag {
    uint32_t signature;
    uint32_t offset;  ///< Within fData.
    uint32_t size;
  };

  /// Adds tags that all point to the one value that `writeBody` puts to fData.
  template <class Writer>
  void AddValue(const std::vector<uint32_t>& tags, uint32_t type, Writer writeBody);
  void AddUnicodeText(uint32_t tag, std::string_view text);
  std::vector<uint32_t> CurveTags() const;

  Header fHeader;
  std::vector<Tag> fTags;
  dng_memory_stream fData;
};
