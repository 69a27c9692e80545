#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/image/image.h"
#include "negative/tiff/ifd.h"
#include "negative/writer/basic_tag_set.h"

class dng_image_writer;

using dng_preview_info = dng_preview_record;

/// A reduced image that travels with a negative in a directory of its own.
class dng_preview : dng_uncopyable {
 public:
  virtual ~dng_preview() = default;

  virtual dng_basic_tag_set AddTagSet(dng_tiff_directory& directory) const;
  /// `tags` is what AddTagSet returned.
  virtual void WriteData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tags, dng_stream& stream) const;

  dng_preview_info fInfo;
  std::unique_ptr<dng_image> fImage;
  int32_t fCompressionQuality = -1;

 protected:
  /// How the image is stored.
  virtual dng_ifd Describe() const = 0;
};

/// Linear raw data: floats are deflated, and anything else needs a writer that knows lossy JPEG.
class dng_raw_preview : public dng_preview {
 public:
  dng_basic_tag_set AddTagSet(dng_tiff_directory& directory) const override;

  std::unique_ptr<dng_memory_block> fOpcodeList2Data;  ///< May be null.
  std::array<double, kMaxSamplesPerPixel> fBlackLevel{};

 protected:
  dng_ifd Describe() const override;
};

/// The transparency of the raw preview of the same size.
class dng_mask_preview : public dng_preview {
 protected:
  dng_ifd Describe() const override;
};

class dng_preview_list {
 public:
  static constexpr uint32_t kMaxPreviews = 20;

  /// Takes the preview, unless it is null or the list is full.
  void Append(std::unique_ptr<dng_preview>&& preview);

  uint32_t Count() const { return static_cast<uint32_t>(fPreviews.size()); }
  const dng_preview& Preview(uint32_t index) const { return *fPreviews.at(index); }

 private:
  std::vector<std::unique_ptr<dng_preview>> fPreviews;
};

/// A finished JPEG thumbnail.
struct dng_jpeg_preview {
  /// As an image resource.
  void WriteThumbnailResource(dng_stream& stream) const;

  dng_point fPreviewSize;
  std::unique_ptr<dng_memory_block> fCompressedData;
};
