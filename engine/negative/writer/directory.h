#pragma once

#include <cstdint>
#include <list>

#include "foundation/core/memory.h"
#include "negative/writer/tags.h"

/// What the offsets of a directory's longer values count from.
enum class dng_tiff_offsets_base { kStream, kExplicit, kDirectory };

/// A TIFF directory that is being written. Values too long for their entries follow it directly.
class dng_tiff_directory : dng_uncopyable {
 public:
  static constexpr uint32_t kMaxEntries = 100;

  /// The tag stays where it is for as long as the directory lives, so that offsets can be filled in later.
  tiff_tag& Add(tiff_tag tag);

  /// These add nothing for an empty text or an absent value.
  void AddText(TagCode code, const dng_string& text);
  void AddUTF8Text(TagCode code, const dng_string& text);
  void AddIfValid(TagCode code, dng_urational value);
  void AddIfValid(TagCode code, dng_srational value);
  void AddUnlessEmpty(tiff_tag tag);

  bool IsEmpty() const { return fTags.empty(); }
  /// The bytes that Put writes: none for an empty directory, and always an even number.
  uint32_t Size() const;
  void SetChained(uint32_t offsetOfNext) { fChained = offsetOfNext; }

  /// The explicit base is the offset that the directory itself is taken to have.
  void Put(dng_stream& stream, dng_tiff_offsets_base base = dng_tiff_offsets_base::kStream,
           uint32_t explicitBase = 0) const;

 private:
  uint32_t TableSize() const;

  std::list<tiff_tag> fTags;  ///< By rising code.
  uint32_t fChained = 0;
};

/// Which is also where the first directory starts.
inline constexpr uint32_t kTIFFHeaderSize = 8;

/// In the stream's byte order.
void PutTIFFHeader(dng_stream& stream, TiffMagic magic = kMagicTIFF);

/// Follows an odd number of bytes with a zero, since everything in a TIFF file starts on an even offset.
void PadToEven(dng_stream& stream, uint64_t bytesWritten);

struct dng_resolution {
  dng_urational fXResolution;
  dng_urational fYResolution;
  uint16_t fResolutionUnit = 0;  ///< A ResolutionUnitCode.
};

void AddResolutionTags(dng_tiff_directory& directory, const dng_resolution& resolution);
