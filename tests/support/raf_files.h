#pragma once

// Fujifilm RAF files for tests: a header, a JPEG that carries the EXIF data, the directory of raw tags and the
// samples.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

/// kCompressed is Fujifilm's own coding, of an X-Trans sensor unless `fBayer`.
/// kPacked12InWords is kPacked12Words of the older bodies, which give no directory of the samples.
enum class RafStorage { kWords16, kSwapped14, kPacked12, kPacked12Words, kPacked12InWords, kCompressed };

/// How a second pixel set is stored beside the first: after it, or its rows alternating with the first's.
enum class RafSets { kSeparate, kAlternateRows };

struct RafPicture {
  std::string fModel;              ///< As the header and the EXIF data name it.
  std::string fMake = "FUJIFILM";  ///< As the EXIF data name it.
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::vector<uint16_t> fSamples;  ///< Row by row.
  uint32_t fClaimedHeight = 0;     ///< For the raw tags to claim in place of the samples' own; 0 for theirs.
  RafStorage fStorage = RafStorage::kWords16;
  uint32_t fFormat = 0;  ///< The header's word after the raw data's length.
  bool fBayer = false;
  /// White balance as shot and of daylight, as green, red, green, blue levels; none when empty.
  std::vector<uint16_t> fLevels;
  std::vector<uint16_t> fDaylight;
  /// Whether the samples follow a directory of their own, as in the files of newer bodies, and the blacks that it
  /// gives: none, one, four or 36.
  bool fDirectory = false;
  uint32_t fBits = 16;
  std::vector<uint32_t> fBlacks;
  /// The crop that the newer bodies give: its top and left edges and its size; none when the width is 0.
  uint32_t fCropTop = 0;
  uint32_t fCropLeft = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
  uint32_t fSecondWidth = 0;  ///< The size that some bodies give besides; none when 0.
  uint32_t fSecondHeight = 0;
  /// The second, less sensitive pixel set of the EXR bodies, stored as the first; none when empty.
  std::vector<uint16_t> fSecondSamples;
  RafSets fSets = RafSets::kSeparate;
  /// The double-width form: two rows side by side, sample by sample, in one of twice the width.
  bool fDoubleWidth = false;
  /// The samples (and the second set) compressed with bzip2, each after a word of 0.
  bool fBzip2 = false;
  /// The EXIF speed and focal length, and the dynamic range of the maker note, in percent; none when 0.
  uint32_t fISO = 0;
  double fFocalLength = 0;
  uint32_t fDynamicRange = 0;
  /// The aspect ratio chosen on the camera, height and width, as in 2, 3; none when 0.
  uint32_t fAspectHeight = 0;
  uint32_t fAspectWidth = 0;
  /// The lens corrections of the directory of the samples, as it stores them: a reference radius, the radii, then
  /// the values of each radius (percentages, or red's and blue's magnifications). None when empty.
  std::vector<double> fDistortion;
  std::vector<double> fLateralColor;
  std::vector<double> fVignetting;
  /// The bytes of the raw tags' FujiLayout entry, which tells LibRaw how the SuperCCD sites are stored; none when
  /// empty. The reader knows that from the body.
  std::vector<uint8_t> fLayout;
};

std::vector<uint8_t> WriteRAF(const RafPicture& picture);

/// The samples as they are stored.
std::vector<uint8_t> EncodeRafSamples(const RafPicture& picture);

}  // namespace test
