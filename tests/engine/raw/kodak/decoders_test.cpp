#include "raw/kodak/decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "support/images.h"
#include "support/kodak_files.h"
#include "support/raises.h"

namespace {

using Samples = std::vector<uint16_t>;

/// Writes the chunks of the 65000 coding: the table of chunk ends, then the chunks.
class Writer65000 {
 public:
  /// One chunk of differences, each coded by the length its size needs.
  void Coded(const std::vector<int32_t>& differences) {
    std::vector<uint32_t> lengths;
    for (int32_t d : differences) lengths.push_back(d == 0 ? 0 : uint32_t(std::bit_width(uint32_t(std::abs(d)))));
    for (size_t k = 0; k < lengths.size(); k += 2) {
      fData.push_back(uint8_t(lengths[k] | (k + 1 < lengths.size() ? lengths[k + 1] << 4 : 0)));
    }
    const size_t rest = lengths.size() % 4;
    fData.insert(fData.end(), rest == 0 ? 0 : rest == 3 ? 2 : 1, 0x5A);
    uint64_t bits = 0;
    uint32_t count = 0;
    const auto flush = [&] {
      const auto word = uint16_t(bits);
      fData.push_back(uint8_t(word >> 8));
      fData.push_back(uint8_t(word));
      bits >>= 16;
      count -= 16;
    };
    for (size_t k = 0; k < differences.size(); ++k) {
      const int32_t d = differences[k];
      const uint32_t n = lengths[k];
      const uint32_t v = d > 0 ? uint32_t(d) : uint32_t(d - 1 + (1 << n));
      bits |= uint64_t(v) << count;
      count += n;
      while (count >= 16) flush();
    }
    if (count > 0) {
      count = 16;
      flush();
    }
    End(0);
  }

  /// One chunk of samples, as the coded form of each parity's steps.
  void CodedSamples(const Samples& samples) {
    std::vector<int32_t> differences;
    std::array<int32_t, 2> pred{};
    for (size_t k = 0; k < samples.size(); ++k) {
      differences.push_back(samples[k] - pred[k & 1]);
      pred[k & 1] = samples[k];
    }
    Coded(differences);
  }

  /// One chunk of 12-bit samples packed eight to twelve bytes; a short group is left out.
  void Packed(const Samples& s) {
    for (size_t g = 0; g + 8 <= s.size(); g += 8) {
      const uint16_t w[6] = {uint16_t((s[g] & 0xF00) << 4 | s[g + 2]), uint16_t((s[g + 1] & 0xF00) << 4 | s[g + 3]),
                             uint16_t((s[g] & 0xF0) << 8 | s[g + 4]),  uint16_t((s[g + 1] & 0xF0) << 8 | s[g + 5]),
                             uint16_t((s[g] & 0xF) << 12 | s[g + 6]),  uint16_t((s[g + 1] & 0xF) << 12 | s[g + 7])};
      for (uint16_t word : w) {
        fData.push_back(uint8_t(word >> 8));
        fData.push_back(uint8_t(word));
      }
    }
    End(0x80000000u);
  }

  /// The file: a header of four bytes, the table (big-endian), the chunks.
  std::vector<uint8_t> File() const {
    std::vector<uint8_t> file(4, 0);
    for (uint32_t end : fEnds) {
      for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(end >> shift));
    }
    file.insert(file.end(), fData.begin(), fData.end());
    return file;
  }
  uint64_t DataStart() const { return 4 + 4 * fEnds.size(); }
  const std::vector<uint8_t>& Data() const { return fData; }
  const std::vector<uint32_t>& Ends() const { return fEnds; }

 private:
  void End(uint32_t flag) {
    fData.push_back(0xEE);  // a byte between chunks that the table skips
    fEnds.push_back(uint32_t(fData.size()) | flag);
  }

  std::vector<uint8_t> fData;
  std::vector<uint32_t> fEnds;
};

/// Decodes into a fresh image of `planes` 16-bit planes and gives its samples, interleaved, row by row.
template <typename Decoder>
Samples Decode(const std::vector<uint8_t>& file, uint64_t data, dng_point size, uint32_t planes, Decoder decode) {
  zv_host host;
  auto image = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), planes, PixelType::kUint16);
  dng_stream stream(file);
  stream.SetBigEndian(true);
  decode(host, stream, 4, data, *image);
  const test::Pixels pixels(*image);
  Samples samples;
  for (int32_t v = 0; v < size.v; ++v) {
    for (int32_t h = 0; h < size.h; ++h) {
      for (uint32_t p = 0; p < planes; ++p) samples.push_back(uint16_t(pixels.Level16(v, h, p)));
    }
  }
  return samples;
}

void Compressed65000(dng_host& host, dng_stream& stream, uint64_t table, uint64_t data, dng_image& image) {
  DecodeKodakCompressed65000(host, ReadKodakChunks(host, stream, table, data, image, false), image);
}

void YCbCr65000(dng_host& host, dng_stream& stream, uint64_t table, uint64_t data, dng_image& image) {
  DecodeKodakYCbCr65000(host, ReadKodakChunks(host, stream, table, data, image, true), image);
}

Samples Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Samples samples(count);
  for (uint16_t& s : samples) s = uint16_t(random() & 0xFFF);
  return samples;
}

TEST(DecodeKodakCompressed65000, ReadsCodedAndPackedChunksOfEveryWidth) {
  // Rows of 300: a chunk of 256 and one of 44; the second row packs its first chunk. Values over the whole 12 bits
  // give every difference length from 0 to 12.
  constexpr int32_t kWidth = 300;
  const Samples rows = Noise(2 * kWidth, 7);
  const auto part = [&](int32_t row, int32_t from, int32_t to) {
    return Samples(rows.begin() + row * kWidth + from, rows.begin() + row * kWidth + to);
  };
  Writer65000 writer;
  writer.CodedSamples(part(0, 0, 256));
  writer.CodedSamples(part(0, 256, 300));
  writer.Packed(part(1, 0, 256));
  writer.CodedSamples(part(1, 256, 300));
  EXPECT_EQ(Decode(writer.File(), writer.DataStart(), dng_point(2, kWidth), 1, Compressed65000), rows);
}

TEST(DecodeKodakCompressed65000, WritesZeroWherePackedGroupsEndShort) {
  // Chunks of 13 and 5 samples: eight are packed in the first, none in the second.
  const Samples row = Noise(13, 3);
  Writer65000 writer;
  writer.Packed(row);
  auto expected = row;
  std::fill(expected.begin() + 8, expected.end(), 0);
  EXPECT_EQ(Decode(writer.File(), writer.DataStart(), dng_point(1, 13), 1, Compressed65000), expected);

  // Lengths of 1, 2 and 3 values are padded as the coding says.
  for (int32_t width : {1, 2, 3, 5, 7}) {
    const Samples short_row = Noise(size_t(width), uint32_t(width));
    Writer65000 coded;
    coded.CodedSamples(short_row);
    EXPECT_EQ(Decode(coded.File(), coded.DataStart(), dng_point(1, width), 1, Compressed65000), short_row) << width;
  }
}

TEST(DecodeKodakCompressed65000, RefusesChunksOutsideTheFile) {
  Writer65000 writer;
  writer.CodedSamples(Noise(20, 1));
  auto file = writer.File();
  file[4] = 0x07;  // the chunk's end far past the file
  EXPECT_RAISES(kErrorBadFormat, Decode(file, writer.DataStart(), dng_point(1, 20), 1, Compressed65000));
  auto cut = writer.File();
  cut.resize(cut.size() - 6);
  EXPECT_NE(test::RaisedCode([&] { Decode(cut, writer.DataStart(), dng_point(1, 20), 1, Compressed65000); }), 0);
  // The table ends the chunk after three of its bytes: the rest lie in the file, but are not the chunk's to read.
  auto early = writer.File();
  early[7] = 3;
  EXPECT_RAISES(kErrorEndOfFile, Decode(early, writer.DataStart(), dng_point(1, 20), 1, Compressed65000));
}

TEST(DecodeKodakYCbCr65000, ConvertsEachBlockAndZeroesAnOddLastRow) {
  // Two row pairs of 130 columns (chunks of 128 and 2), and a fifth row that the coding cannot hold.
  constexpr int32_t kWidth = 130;
  std::mt19937 random(5);
  Writer65000 writer;
  Samples expected(size_t(5) * kWidth * 3, 0);
  for (int32_t pair = 0; pair < 2; ++pair) {
    for (int32_t start = 0; start < kWidth; start += 128) {
      const int32_t columns = std::min(128, kWidth - start);
      std::vector<int32_t> differences;
      std::array<int32_t, 2> y{};
      int32_t sb = 0;
      int32_t sr = 0;
      for (int32_t col = start; col < start + columns; col += 2) {
        std::array<int32_t, 4> luma{};
        for (int32_t& value : luma) value = int32_t(random() % 4096);
        for (int line = 0; line < 2; ++line) {
          differences.push_back(luma[2 * line] - y[line]);
          differences.push_back(luma[2 * line + 1] - luma[2 * line]);
          y[line] = luma[2 * line + 1];
        }
        const int32_t b = int32_t(random() % 1024) - 512;
        const int32_t r = int32_t(random() % 1024) - 512;
        differences.push_back(b - sb);
        differences.push_back(r - sr);
        sb = b;
        sr = r;
        const int32_t e = (sb + sr + 2) >> 2;
        for (int i = 0; i < 4; ++i) {
          const size_t at = (size_t(2 * pair + i / 2) * kWidth + size_t(col + i % 2)) * 3;
          expected[at] = uint16_t(std::clamp(luma[i] - e + sr, 0, 4095));
          expected[at + 1] = uint16_t(std::clamp(luma[i] - e, 0, 4095));
          expected[at + 2] = uint16_t(std::clamp(luma[i] - e + sb, 0, 4095));
        }
      }
      writer.Coded(differences);
    }
  }
  EXPECT_EQ(Decode(writer.File(), writer.DataStart(), dng_point(5, kWidth), 3, YCbCr65000), expected);

  Writer65000 packed;
  packed.Packed(Noise(128 * 3, 2));
  EXPECT_RAISES(kErrorBadFormat, Decode(packed.File(), packed.DataStart(), dng_point(2, 128), 3, YCbCr65000));
}

TEST(DecodeKodakHuffman, ReadsEveryBandOfAnyHeight) {
  // 70 rows: two whole bands and a short one; a width of 9 reaches the last column's wrap-around neighbour.
  for (const auto& [width, height] : {std::pair{9, 70}, std::pair{64, 32}, std::pair{3, 1}}) {
    std::mt19937 random{uint32_t(width)};
    Samples samples(size_t(width * height));
    for (uint16_t& s : samples) s = uint16_t(random() & 0xFF);
    const auto file = test::WriteKodakHuffman(samples, width);
    const auto decode = [&](dng_host& host, dng_stream& stream, uint64_t, uint64_t data, dng_image& image) {
      DecodeKodakHuffman(host, ReadKodakHuffmanBands(host, stream, data, image), image);
    };
    EXPECT_EQ(Decode(file, 4, dng_point(height, width), 1, decode), samples) << width << " x " << height;

    // Cut within the last band.
    auto cut = file;
    cut.resize(file.size() - 4);
    EXPECT_RAISES(kErrorEndOfFile, Decode(cut, 4, dng_point(height, width), 1, decode));
  }
}

TEST(SmoothKodakBlacks, KeepsStraightLinesAndEvensOutASpike) {
  zv_host host;
  std::vector<double> flat(40, 7.0);
  std::vector<double> ramp(100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 3.0 * double(i) - 20;
  const auto line = ramp;
  SmoothKodakBlacks(host, flat);
  SmoothKodakBlacks(host, ramp);
  for (double value : flat) EXPECT_DOUBLE_EQ(value, 7.0);
  for (size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(ramp[i], line[i], 1e-9) << i;

  // A spike in the middle spreads over its neighbours and keeps its sum.
  std::vector<double> spike(200, 0.0);
  spike[100] = 650;
  SmoothKodakBlacks(host, spike);
  EXPECT_LT(spike[100], 20);
  EXPECT_GT(spike[70], 0);
  double sum = 0;
  for (double value : spike) sum += value;
  EXPECT_NEAR(sum, 650, 1e-6);

  // The shortest table that reflects, 33 values, reaches exactly its first and last values.
  std::vector<double> shortest(33);
  for (size_t i = 0; i < shortest.size(); ++i) shortest[i] = double(i);
  SmoothKodakBlacks(host, shortest);
  for (size_t i = 0; i < shortest.size(); ++i) EXPECT_NEAR(shortest[i], double(i), 1e-9) << i;

  // Too short to reflect: left alone.
  std::vector<double> few = {1, 9, 4};
  SmoothKodakBlacks(host, few);
  EXPECT_EQ(few, (std::vector<double>{1, 9, 4}));
}

}  // namespace
