#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/memory.h"
#include "foundation/core/rect.h"
#include "foundation/image/pixel_type.h"
#include "metadata/records/tag_values.h"

class dng_host;
class dng_image;
class dng_negative;
class dng_pixel_buffer;
class dng_stream;

enum OpcodeID : uint32_t {
  kOpcodePrivate = 0,  ///< Made by a raw reader; no file can hold it.
  kOpcodeWarpRectilinear = 1,
  kOpcodeWarpFisheye = 2,
  kOpcodeFixVignetteRadial = 3,
  kOpcodeFixBadPixelsConstant = 4,
  kOpcodeFixBadPixelsList = 5,
  kOpcodeTrimBounds = 6,
  kOpcodeMapTable = 7,
  kOpcodeMapPolynomial = 8,
  kOpcodeGainMap = 9,
  kOpcodeDeltaPerRow = 10,
  kOpcodeDeltaPerColumn = 11,
  kOpcodeScalePerRow = 12,
  kOpcodeScalePerColumn = 13,
};

/// A correction that travels with the raw data and is made while the negative is built.
class dng_opcode : dng_uncopyable {
 public:
  static constexpr uint32_t kFlagOptional = 1;
  static constexpr uint32_t kFlagSkipIfPreview = 2;

  virtual ~dng_opcode() = default;

  uint32_t ID() const { return fID; }
  uint32_t MinVersion() const { return fMinVersion; }
  uint32_t Flags() const { return fFlags; }
  bool Optional() const { return (fFlags & kFlagOptional) != 0; }
  bool SkipIfPreview() const { return (fFlags & kFlagSkipIfPreview) != 0; }
  bool WasReadFromStream() const { return fWasReadFromStream; }

  /// The image it runs on, 1 to 3; 0 until a list takes it.
  uint32_t Stage() const { return fStage; }
  void SetStage(uint32_t stage) { fStage = stage; }

  virtual bool IsNOP() const { return false; }
  virtual bool IsValidForNegative(const dng_negative&) const { return true; }
  /// Writes the byte count of the parameters and then the parameters.
  virtual void PutData(dng_stream& stream) const;

  /// Whether Apply should be called. Raises when the opcode is needed but cannot be run.
  bool AboutToApply(dng_host& host, dng_negative& negative) const;
  /// May replace the image.
  virtual void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) = 0;

 protected:
  explicit dng_opcode(uint32_t id, uint32_t minVersion = kDNGVersion1_3, uint32_t flags = 0)
      : fID(id), fMinVersion(minVersion), fFlags(flags) {}
  /// Reads the version and the flags, and leaves the stream at the byte count of the parameters.
  dng_opcode(uint32_t id, dng_stream& stream);

 private:
  uint32_t fID;
  uint32_t fMinVersion;
  uint32_t fFlags;
  bool fWasReadFromStream = false;
  uint32_t fStage = 0;
};

/// What an opcode is told once before its first tile.
struct OpcodeRun {
  uint32_t fThreadCount;
  dng_point fTileSize;
  dng_rect fImageBounds;
  uint32_t fImagePlanes;
  PixelType fBufferPixelType;
  dng_memory_allocator& fAllocator;
};

/// What the two kinds of opcode that work tile by tile, on several threads, have in common.
class dng_tiled_opcode : public dng_opcode {
 public:
  virtual PixelType BufferPixelType(PixelType imagePixelType) { return imagePixelType; }
  virtual dng_rect ModifiedBounds(const dng_rect& imageBounds) { return imageBounds; }
  virtual void Prepare(dng_negative&, const OpcodeRun&) {}

 protected:
  using dng_opcode::dng_opcode;
};

/// Reads neighbouring pixels, and so writes into a new image.
class dng_filter_opcode : public dng_tiled_opcode {
 public:
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

  /// The period with which the image's edge is repeated beyond it.
  virtual dng_point SrcRepeat() { return {1, 1}; }
  virtual dng_rect SrcArea(const dng_rect& dstArea, const dng_rect& /*imageBounds*/) { return dstArea; }
  virtual dng_point SrcTileSize(dng_point dstTileSize, const dng_rect& imageBounds) {
    return SrcArea(dng_rect(dstTileSize), imageBounds).Size();
  }

  virtual void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                           const dng_rect& dstArea, const dng_rect& imageBounds) = 0;

 protected:
  using dng_tiled_opcode::dng_tiled_opcode;
};

/// Changes each pixel by itself.
class dng_inplace_opcode : public dng_tiled_opcode {
 public:
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

  virtual void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& buffer,
                           const dng_rect& dstArea, const dng_rect& imageBounds) = 0;

 protected:
  using dng_tiled_opcode::dng_tiled_opcode;
};

/// Carries an opcode that we do not know from one file to the next. It can be applied only if it is optional.
class dng_opcode_Unknown final : public dng_opcode {
 public:
  dng_opcode_Unknown(dng_host& host, uint32_t id, dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

 private:
  std::unique_ptr<dng_memory_block> fData;
};
