/*
 * Makes test pictures, compares them, and codes and decodes JPEGs with libjpeg as an independent
 * judge. Decoding is strict: an error or warning jumps out of libjpeg into TryDecode, which
 * reports failure so that its caller can still release the codec. Encoding uses libjpeg's standard
 * error handler and sets its parameters in an order that matters, since some calls reset others.
 */
#include "support/byte_picture.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "foundation/core/scalar.h"

// Needs <cstdio> first.
#include <jpeglib.h>

namespace test {
namespace {

/// Leaves libjpeg at its first error or warning.
struct StrictErrors : jpeg_error_mgr {
  // The standard handlers are filled in first, then two are replaced. libjpeg requires that
  // error_exit not return, hence the jump; a negative message level is a warning, such as for
  // corrupt data, and is treated as an error.
  StrictErrors() {
    jpeg_std_error(this);
    error_exit = [](j_common_ptr codec) { std::longjmp(static_cast<StrictErrors*>(codec->err)->exit, 1); };
    emit_message = [](j_common_ptr codec, int level) {
      if (level < 0) codec->err->error_exit(codec);
    };
  }
  std::jmp_buf exit;
};

// The setjmp has a function of its own, which stays active during decoding and holds no objects
// that a jump would skip destroying. On failure the picture may be partly filled.
bool TryDecode(jpeg_decompress_struct& codec, StrictErrors& errors, uint32_t reduction, BytePicture& picture) {
  if (setjmp(errors.exit)) return false;
  jpeg_read_header(&codec, TRUE);
  // Set after the header is read, which resets the scale, and before decompression starts, which
  // fixes the output size.
  codec.scale_denom = reduction;
  jpeg_start_decompress(&codec);
  picture.width = codec.output_width;
  picture.height = codec.output_height;
  picture.channels = codec.output_components;
  picture.samples.resize(size_t{picture.width} * picture.height * picture.channels);
  while (codec.output_scanline < picture.height) {
    JSAMPROW line = &picture.At(0, codec.output_scanline, 0);
    jpeg_read_scanlines(&codec, &line, 1);
  }
  jpeg_finish_decompress(&codec);
  return true;
}

}  // namespace

// The buffer borrows the samples, so it is valid only while the picture lives and is not resized.
dng_pixel_buffer BytePicture::Buffer() const {
  return {dng_rect(0, 0, int32_t(height), int32_t(width)),
          0,
          channels,
          PixelType::kUint8,
          PlanarConfiguration::kInterleaved,
          const_cast<uint8_t*>(samples.data())};
}

BytePicture MakeScene(uint32_t width, uint32_t height, uint32_t channels) {
  BytePicture picture(width, height, channels);
  // The default seed gives the same scene on each run.
  std::minstd_rand random;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const float light = ((x / 21 + y / 13) % 2 ? 25.0f : -25.0f) + float(random() % 9);
      for (uint32_t k = 0; k < channels; ++k) {
        // Levels stay between 124 - 25 - 90 = 9 and 124 + 25 + 8 + 90 = 247, so nothing clips.
        picture.At(x, y, k) = RoundTo<uint8_t>(124 + light + 90 * std::sin(0.021f * x + 0.013f * y * k + 2.0f * k));
      }
    }
  }
  return picture;
}

// Pictures of different shape score 0 and identical ones 99, which avoids a division by zero. An
// error of 1 in each sample gives about 48.1.
double PSNR(const BytePicture& a, const BytePicture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 0;
  uint64_t squares = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) squares += Square(a.samples[i] - b.samples[i]);
  return squares == 0 ? 99 : 10 * std::log10(Square(255.0) * double(a.samples.size()) / double(squares));
}

bool JudgeDecodeJPEGInto(std::span<const uint8_t> stream, BytePicture& picture, uint32_t reduction) {
  // libjpeg reports empty input as an error, and no setjmp has run yet to catch it.
  if (stream.empty()) return false;
  StrictErrors errors;
  jpeg_decompress_struct codec{.err = &errors};
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, stream.data(), stream.size());
  const bool succeeded = TryDecode(codec, errors, reduction, picture);
  jpeg_destroy_decompress(&codec);
  return succeeded;
}

std::optional<BytePicture> JudgeDecodeJPEG(std::span<const uint8_t> stream, uint32_t reduction) {
  BytePicture picture;
  return JudgeDecodeJPEGInto(stream, picture, reduction) ? std::optional(std::move(picture)) : std::nullopt;
}

Bytes JudgeEncodeJPEG(const BytePicture& picture, const JudgeJPEGOptions& options) {
  jpeg_error_mgr errors;
  jpeg_compress_struct codec{.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&codec);
  // Starting from null and 0, libjpeg allocates the output itself and leaves it for the caller to
  // free.
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&codec, &memory, &size);

  codec.image_width = picture.width;
  codec.image_height = picture.height;
  codec.input_components = int(picture.channels);
  codec.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : picture.channels == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&codec);
  if (options.storeAsRGB) jpeg_set_colorspace(&codec, JCS_RGB);
  jpeg_set_quality(&codec, options.quality, TRUE);
  // Follows the defaults and color space, which both reset the sampling factors.
  codec.comp_info[0].h_samp_factor = options.h;
  codec.comp_info[0].v_samp_factor = options.v;
  codec.restart_interval = options.restartInterval;
  if (options.progressive) jpeg_simple_progression(&codec);
  codec.arith_code = options.arithmetic;
  const jpeg_scan_info separateScans[] = {{1, {0}, 0, 63}, {1, {1}, 0, 63}, {1, {2}, 0, 63}, {1, {3}, 0, 63}};
  // Coming after the progressive script, this one replaces it when both options are set.
  if (options.scanPerComponent) {
    codec.scan_info = separateScans;
    codec.num_scans = codec.input_components;
  }

  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < picture.height) {
    auto line = const_cast<JSAMPROW>(&picture.samples[size_t{codec.next_scanline} * picture.width * picture.channels]);
    jpeg_write_scanlines(&codec, &line, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  const Bytes stream(memory, memory + size);
  std::free(memory);
  return stream;
}

BytePicture MakeLargePhotograph() {
  constexpr uint32_t kWidth = 6000;
  constexpr uint32_t kHeight = 4000;
  if (!HasSamples()) return MakeScene(kWidth, kHeight);

  const BytePicture tile = JudgeDecodeJPEG(ReadFile(Sample("photos/landscape-mountains.jpg"))).value();
  // Every second tile is reversed, so edges meet without a seam: for size 4, the indices run 0 1 2
  // 3 3 2 1 0.
  const auto mirrored = [](uint32_t i, uint32_t size) { return i / size % 2 ? size - 1 - i % size : i % size; };
  BytePicture picture(kWidth, kHeight, 3);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (uint32_t k = 0; k < 3; ++k)
        picture.At(x, y, k) = tile.At(mirrored(x, tile.width), mirrored(y, tile.height), k);
    }
  }
  return picture;
}

}  // namespace test
