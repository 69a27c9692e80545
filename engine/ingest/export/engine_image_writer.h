#pragma once

#include "negative/writer/image_writer.h"

/// The writer with the engine's JPEG encoder and its name.
class zv_image_writer : public dng_image_writer {
 public:
  void CleanUpMetadata(dng_host& host, dng_metadata& metadata, const dng_clean_up_options& options) override;

 protected:
  void WriteData(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& pixels,
                 TileBuffers& buffers) override;
};
