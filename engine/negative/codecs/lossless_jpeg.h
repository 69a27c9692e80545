#pragma once

// The predictive process of ITU-T T.81, in which DNG and several cameras store raw data.

#include <cstdint>
#include <span>

class dng_host;
class dng_pixel_buffer;
class dng_stream;

/// Receives decoded rows from the top, their components interleaved.
class dng_spooler {
 public:
  virtual ~dng_spooler() = default;
  virtual void Spool(std::span<const uint16_t> row) = 0;
};

/// Decoded bytes for each coded one: a code has at least one bit, and stands for at most two samples.
inline constexpr uint64_t kMaxLosslessJPEGExpansion = 32;

struct dng_lossless_options {
  /// The frame must hold a number of bytes in this range, two for each sample.
  uint64_t fMinDecodedSize = 0;
  uint64_t fMaxDecodedSize = UINT32_MAX;
  /// DNG 1.0 writers followed a 16-bit difference with 16 more bits.
  bool fBug16 = false;
};

/// Also takes the subsampled YCbCr layouts and the paired differences (predictor 8) of some cameras. Raises
/// kErrorBadFormat for damaged data; data that a marker cuts short goes on as zero bits.
void LosslessJPEGDecode(std::span<const uint8_t> data, dng_spooler& spooler, const dng_lossless_options& options = {});
/// The same for the bytes from the stream's position to its end, which it reads a piece at a time: a bounded view of
/// the data, of which it moves the position.
void LosslessJPEGDecode(dng_stream& data, dng_spooler& spooler, const dng_lossless_options& options = {});

/// Where a frame decoded on several threads goes: runs of samples in the order of its rows, their components
/// interleaved, each put once. Runs that do not overlap are put from several threads at once.
class dng_lossless_frame {
 public:
  virtual ~dng_lossless_frame() = default;
  virtual void Put(uint64_t position, std::span<const uint16_t> samples) = 0;
};

/// Decodes the frame from the stream's position to its end, which it reads whole, on all the host's threads: one
/// chain of codes without restarts, predicted from the left, as cameras write them. False, with the frame in no
/// particular state, for another frame, too few threads or bytes, and damaged data: LosslessJPEGDecode decodes them
/// in order, and says what is wrong.
bool LosslessJPEGDecodeInPieces(dng_host& host, dng_stream& data, dng_lossless_frame& frame,
                                const dng_lossless_options& options = {});

/// Takes interleaved 16-bit pixels of up to four planes, and predicts each from its left neighbour.
void LosslessJPEGEncode(const dng_pixel_buffer& pixels, uint32_t bitDepth, dng_stream& stream);
