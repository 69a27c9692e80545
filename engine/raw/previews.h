#pragma once

// The finished pictures that cameras store in or beside their raw files. A host may accept one in place of the raw
// data; the negative then becomes a finished picture, and keeps its metadata and its original sizes.
//
// A damaged preview counts as absent, and a size is that of the long side, or 0 when there is no preview or the host
// reads none.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class dng_host;
class dng_ifd;
class dng_memory_block;
class dng_stream;
class zv_host;
class zv_negative;

/// Picks, among those that the host's sizes allow, the candidate nearest to its preferred size.
class zv_preview_choice {
 public:
  enum class Sizes { kAsGiven, kScaledByCropFactor };

  zv_preview_choice(const dng_host& host, Sizes sizes);

  void Add(uint32_t id, uint32_t size);
  /// The first wins a tie.
  std::optional<uint32_t> Best() const { return fBest; }

 private:
  double fMinimum;
  double fPreferred;
  double fMaximum;
  uint32_t fCount = 0;
  std::optional<uint32_t> fBest;
  double fBestDistance = 0;
};

/// What the reader of JPEG files does for the previews; the engine's start installs it. Each raises for a damaged
/// stream.
struct zv_preview_decoder {
  /// The picture into the negative, which keeps its metadata, in the stream's own profile or else in `statedProfile`.
  void (*fReadPicture)(zv_host& host, dng_stream& stream, std::span<const uint8_t> statedProfile,
                       zv_negative& negative) = nullptr;
  /// The IPTC block of the stream's header; empty without one.
  std::vector<uint8_t> (*fIPTC)(dng_stream& stream) = nullptr;
};
void InstallPreviewDecoder(const zv_preview_decoder& decoder);

struct zv_preview_options {
  bool fScanForHeader = false;   ///< The maker's own header may come before the JPEG data.
  bool fMustFitShape = false;    ///< Refuses a preview with bars, whose shape is not the picture's.
  bool fPatchFirstByte = false;  ///< Some cameras store a wrong one.
};

uint32_t ReadPreviewFromIFD(zv_host& host, const zv_negative& negative, dng_stream& stream, const dng_ifd& ifd,
                            const zv_preview_options& options = {});
bool ReadEmbeddedPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const dng_ifd& ifd,
                         const zv_preview_options& options = {});

/// `stream` receives the file, for ReadPreviewFromStream.
uint32_t ReadCompanionJPEG(zv_host& host, std::unique_ptr<dng_stream>& stream);
bool ReadPreviewFromStream(zv_host& host, zv_negative& negative, dng_stream& stream);

/// Also gives the thumbnail's IPTC block to a negative that has none. `block` receives the file, for
/// ReadPreviewFromBlock.
uint32_t ReadCompanionTHM(zv_host& host, zv_negative& negative, std::unique_ptr<dng_memory_block>& block);
bool ReadPreviewFromBlock(zv_host& host, zv_negative& negative, std::span<const uint8_t> block);
