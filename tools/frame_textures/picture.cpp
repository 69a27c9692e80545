/*
 * Computes and corrects the mean colour of a picture held as floats, and writes such a picture as
 * an 8-bit RGBA PNG. ShiftMeanTo measures with Mean and moves every pixel by the difference.
 * WritePNG lays out the rows, compresses them with zlib and wraps them in checksummed chunks,
 * building the whole file in memory before it opens the output.
 */
#include "picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

namespace frame_textures {
namespace {

void PutBigEndian(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& file, const char (&type)[5], const std::string& data) {
  PutBigEndian(file, static_cast<uint32_t>(data.size()));
  // The length written above counts the data alone, while the checksum covers the four type
  // letters as well, so both are joined first.
  const std::string body = std::string(type, 4) + data;
  file += body;
  PutBigEndian(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

uint8_t Byte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

}  // namespace

Color Mix(Color from, Color to, float amount) {
  return {from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount};
}

Color Picture::Mean() const {
  double sum[3] = {};
  for (const Color& color : fColor) sum[0] += color.r, sum[1] += color.g, sum[2] += color.b;
  const double scale = 255.0 / double(fColor.size());
  return {float(sum[0] * scale), float(sum[1] * scale), float(sum[2] * scale)};
}

void Picture::ShiftMeanTo(Color target) {
  // The clamping of the file moves the mean again, so a few rounds are needed.
  for (int round = 0; round < 4; ++round) {
    const Color mean = Mean();
    // Means are on a 0 to 255 scale, colours on 0 to 1. With values 0.9 and 0.1 and a target of
    // 178.5, the mean 127.5 gives a shift of 0.2; 1.1 is cut to 1, so the mean reaches only 165.75
    // and the next round adds 0.05.
    const Color shift = {(target.r - mean.r) / 255, (target.g - mean.g) / 255, (target.b - mean.b) / 255};
    for (Color& color : fColor) {
      color = {std::clamp(color.r + shift.r, 0.0f, 1.0f), std::clamp(color.g + shift.g, 0.0f, 1.0f),
               std::clamp(color.b + shift.b, 0.0f, 1.0f)};
    }
  }
}

void WritePNG(const std::filesystem::path& path, const Picture& picture) {
  constexpr uint8_t kRGBA = 6, kDepth = 8;
  std::string header;
  PutBigEndian(header, picture.Width());
  PutBigEndian(header, picture.Height());
  // The braced list keeps the zero bytes, at which a C string would end.
  header += {static_cast<char>(kDepth), static_cast<char>(kRGBA), 0, 0, 0};

  std::string rows;
  // Each row takes one filter byte and four bytes a pixel: 401 for a width of 100.
  rows.reserve(size_t(picture.Height()) * (picture.Width() * 4 + 1));
  for (int y = 0; y < picture.Height(); ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < picture.Width(); ++x) {
      const Color color = picture.At(x, y);
      rows += {static_cast<char>(Byte(color.r)), static_cast<char>(Byte(color.g)), static_cast<char>(Byte(color.b)),
               static_cast<char>(Byte(picture.AlphaAt(x, y)))};
    }
  }
  // Starts as the worst-case size; compress2 replaces it with the length really used, to which the
  // buffer is then cut.
  uLongf size = compressBound(rows.size());
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                rows.size(), 9) != Z_OK) {
    throw std::runtime_error("cannot compress " + path.string());
  }
  packed.resize(size);

  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", "");
  std::filesystem::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary);
  stream << file;
  // Flushing here brings out a late write error, which the stream's destructor would swallow.
  if (!stream.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace frame_textures
