/*
 * Checks the engine's PNG reading against libpng. A scene is encoded in memory in a chosen format,
 * then the same bytes go to the engine and to a libpng decoder, and the two 8-bit results may
 * differ by one step at most. Other tests splice chunks into such a file, damage it or rewrite its
 * header, keeping checksums right where the refusal or the effect must come from the content. The
 * last test applies the same comparison to sample files on disk.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>

#include "engine/ingest/pictures.h"
#include "foundation/core/byte_order.h"
#include "support/raises.h"

namespace test {
namespace {

// The defaults describe a plain 8-bit RGB file without transparency, which the tests of chunks and
// damage start from.
struct PNGFormat {
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  bool clearColor = false;
};

/// The scene's bytes serve as the stored rows, whatever they mean in that format.
Bytes JudgeEncodePNG(uint32_t width, uint32_t height, const PNGFormat& format) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const auto write = [](png_structp p, png_bytep bytes, size_t count) {
    auto& out = *static_cast<Bytes*>(png_get_io_ptr(p));
    out.insert(out.end(), bytes, bytes + count);
  };
  png_set_write_fn(png, &file, write, [](png_structp) {});
  png_set_IHDR(png, info, width, height, format.depth, format.colorType, format.interlaced, 0, 0);
  // With every filter allowed, libpng chooses one for each row, so the reader has to undo more
  // than a single kind.
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  // libpng writes a data chunk whenever this buffer fills, so a small buffer spreads the
  // compressed stream over several IDAT chunks.
  png_set_compression_buffer_size(png, 1000);

  // Three times the width, at three bytes each, makes 9 bytes per picture pixel. The widest
  // format, 16-bit RGBA, needs 8, so libpng finds enough bytes in each row and ignores the rest.
  BytePicture rows = MakeScene(width * 3, height);
  if (format.colorType == PNG_COLOR_TYPE_PALETTE) {
    const BytePicture colors = MakeScene(16, 16);
    // The 16 x 16 scene supplies 256 colours, just enough for the largest palette, 1 << 8.
    png_set_PLTE(png, info, reinterpret_cast<const png_color*>(colors.samples.data()), 1 << format.depth);
  }
  if (format.clearColor) {
    const Bytes& first = rows.samples;
    // Up to 8 bits, the clear colour is that of the first pixel, so at least one pixel becomes
    // transparent. Grey takes the top bits of the first byte, as packed rows do: 0xB4 at depth 2
    // is shifted by 6 and gives 2.
    png_color_16 clear = {0, first[0], first[1], first[2], png_uint_16(first[0] >> std::max(8 - format.depth, 0))};
    png_set_tRNS(png, info, first.data(), format.colorType == PNG_COLOR_TYPE_PALETTE ? 2 : 0, &clear);
  }

  std::vector<png_bytep> pointers;
  for (uint32_t y = 0; y < height; ++y) pointers.push_back(&rows.At(0, y, 0));
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

/// libpng's 16-bit samples, taken from their gamma to sRGB and laid over white.
BytePicture JudgeDecodePNG(const Bytes& file) {
  std::span<const uint8_t> rest = file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, const char*) {});
  png_infop info = png_create_info_struct(png);
  // The span shrinks with each read and so serves as the file position. Its end is not checked,
  // which makes a complete file a precondition.
  png_set_read_fn(png, &rest, [](png_structp p, png_bytep bytes, size_t count) {
    auto& in = *static_cast<std::span<const uint8_t>*>(png_get_io_ptr(p));
    std::copy_n(in.begin(), count, bytes);
    in = in.subspan(count);
  });
  // Palettes become RGB, low depths and clear colours are expanded, and every sample ends up with
  // 16 bits. PNG stores these high byte first, so they are swapped to be read as uint16_t on a
  // little-endian machine.
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_EXPAND_16 | PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
  // This value stays in place when the file states no gamma.
  double gamma = 1 / 2.2;
  png_get_gAMA(png, info, &gamma);
  const auto toSRGB = [gamma](double value) {
    // A gamma close to 1/2.2 is taken as sRGB already: 0.45455 * 2.2 is 1.00001. A linear file has
    // gamma 1, misses by 1.2 and is encoded below.
    if (std::abs(gamma * 2.2 - 1) < 0.01) return value;
    const double linear = std::pow(value, 1 / gamma);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  };

  const uint32_t planes = png_get_channels(png, info);
  BytePicture picture(png_get_image_width(png, info), png_get_image_height(png, info), planes < 3 ? 1 : 3);
  for (uint32_t y = 0; y < picture.height; ++y) {
    const auto* in = reinterpret_cast<const uint16_t*>(png_get_rows(png, info)[y]);
    for (uint32_t x = 0; x < picture.width; ++x, in += planes) {
      // Even channel counts are grey or RGB with alpha in last place.
      const double alpha = planes % 2 == 0 ? in[planes - 1] / 65535.0 : 1;
      for (uint32_t k = 0; k < picture.channels; ++k) {
        picture.At(x, y, k) = uint8_t(std::lround((toSRGB(in[k] / 65535.0) * alpha + 1 - alpha) * 255));
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

/// Inserted after the header.
Bytes WithChunk(Bytes file, std::string_view type, std::string_view data) {
  Bytes chunk(4);
  StoreBigEndian(chunk.data(), uint32_t(data.size()));
  for (const std::string_view part : {type, data}) chunk.insert(chunk.end(), part.begin(), part.end());
  chunk.resize(chunk.size() + 4);
  // The checksum covers type and data, but neither the length before them nor itself, hence 8
  // bytes less. For gAMA with 4 bytes of data, the chunk has 16 bytes and the sum runs over 8.
  StoreBigEndian(&chunk[chunk.size() - 4], uint32_t(crc32_z(0, &chunk[4], chunk.size() - 8)));
  // The header ends at 33: 8 bytes of signature, then 4 of length, 4 of type, 13 of data and 4 of
  // checksum.
  file.insert(file.begin() + 33, chunk.begin(), chunk.end());
  return file;
}

TEST(PNGReader, MatchesLibpngInEveryFormatOnAllThreads) {
  const std::pair<int, std::vector<int>> kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                                                    {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                                                    {PNG_COLOR_TYPE_RGB, {8, 16}},
                                                    {PNG_COLOR_TYPE_GA, {8, 16}},
                                                    {PNG_COLOR_TYPE_RGBA, {8, 16}}};
  for (const auto& [colorType, depths] : kinds) {
    for (const int depth : depths) {
      for (const bool variant : {false, true}) {
        // PNG forbids a tRNS chunk in colour types that have an alpha channel, so for these the
        // variant is interlaced only.
        const bool clearColor = variant && !(colorType & PNG_COLOR_MASK_ALPHA);
        const Bytes file = JudgeEncodePNG(37, 131, {colorType, depth, variant, clearColor});
        EXPECT_LE(LargestDifference(ToSRGB(*Open(file)), JudgeDecodePNG(file)), 1) << colorType << " " << depth;
      }
    }
  }
}

TEST(PNGReader, HonoursGammaPrimariesAndTextMetadata) {
  using namespace std::string_view_literals;
  const Bytes plain = JudgeEncodePNG(20, 20, {});
  // The chunk holds gamma times 100000, and 0x000186A0 is 100000, which means linear samples.
  const Bytes linear = WithChunk(plain, "gAMA", "\x00\x01\x86\xA0"sv);
  EXPECT_LE(LargestDifference(ToSRGB(*Open(linear)), JudgeDecodePNG(linear)), 1);
  // An sRGB chunk must override the gAMA chunk, so the result equals that of the plain file.
  EXPECT_EQ(ToSRGB(*Open(WithChunk(linear, "sRGB", "\0"sv))), JudgeDecodePNG(plain));

  // The primaries of sRGB, with red and blue exchanged.
  Bytes points(32);
  // In cHRM order, white, red, green and blue as x and y times 100000. Red gets 0.15, 0.06, which
  // is sRGB's blue, and blue gets 0.64, 0.33.
  for (size_t i = 0; const uint32_t value : {31270, 32900, 15000, 6000, 30000, 60000, 64000, 33000}) {
    StoreBigEndian(&points[4 * i++], value);
  }
  BytePicture exchanged = JudgeDecodePNG(plain);
  for (size_t i = 0; i < exchanged.samples.size(); i += 3) std::swap(exchanged.samples[i], exchanged.samples[i + 2]);
  EXPECT_LE(LargestDifference(ToSRGB(*Open(WithChunk(plain, "cHRM", AsText(points)))), exchanged), 1);

  // The hexadecimal digits spell 26 bytes of little-endian EXIF with one entry, tag 0x0112 with
  // value 6, a quarter turn clockwise.
  const auto turned = "Raw profile type exif\0\nexif\n  26\n49492a00080000000100\n12010300010000000600000000000000\n"sv;
  EXPECT_EQ(Open(WithChunk(plain, "tEXt", turned))->Orientation(), dng_orientation::kRotate90CW);
  // A profile that cannot be decompressed must not cost the user the picture.
  EXPECT_NO_THROW(Open(WithChunk(plain, "iCCP", "name\0\0not compressed at all"sv)));
}

TEST(PNGReader, RefusesEveryCutAndEveryChangedByte) {
  const Bytes file = JudgeEncodePNG(9, 40, {});
  for (size_t i = 0; i < file.size(); ++i) {
    Bytes changed = file;
    // One flipped bit is always caught by a CRC-32, and this file has no optional chunks that a
    // reader might skip unchecked.
    changed[i] ^= 0x10;
    EXPECT_THROW(Open(changed), dng_exception) << i;
    EXPECT_THROW(Open(std::span(file).first(i)), dng_exception) << i;
  }
}

TEST(PNGReader, RefusesSizesThatTheFileCannotHold) {
  const auto resized = [](uint32_t width, uint32_t height) {
    Bytes file = JudgeEncodePNG(4, 4, {});
    StoreBigEndian(&file[16], width);
    StoreBigEndian(&file[20], height);
    // The header's checksum is renewed over its type and 13 bytes of data, so that the size itself
    // is what gets refused.
    StoreBigEndian(&file[29], uint32_t(crc32_z(0, &file[12], 17)));
    return file;
  };
  EXPECT_RAISES(kErrorUnsupportedSize, Open(resized(65001, 1)));
  EXPECT_RAISES(kErrorUnsupportedSize, Open(resized(60000, 60000)));
  // 400 million pixels are not too many in themselves, but the data of a 4 x 4 picture cannot fill
  // them.
  EXPECT_RAISES(kErrorBadFormat, Open(resized(20000, 20000)));
  EXPECT_RAISES(kErrorBadFormat, Open(resized(0, 4)));
}

TEST(PNGReader, PassesTheConformanceSet) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : SamplesIn("png")) {
    if (path.extension() != ".png") continue;
    const Bytes file = ReadFile(path);
    if (path.filename().string().starts_with('x')) {
      EXPECT_THROW(Open(file), dng_exception) << path;
    } else {
      EXPECT_LE(LargestDifference(ToSRGB(*Open(file)), JudgeDecodePNG(file)), 1) << path;
    }
  }
}

}  // namespace
}  // namespace test
