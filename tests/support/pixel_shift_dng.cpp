/*
 * Lays out a DNG in memory, back to front: the samples of the four frames go into the builder
 * first, so that the directories written after them can hold their offsets. One lambda makes the
 * directory of each frame, whether it ends up as the main image or beneath a chained directory.
 * The chain is built from its last directory to its first, since each one stores the offset of the
 * next. The main directory comes last and ties together the chain, the pictures beneath it, the
 * opcode lists and the private data.
 */
#include "support/pixel_shift_dng.h"

#include <array>
#include <bit>
#include <vector>

namespace test {
namespace {

constexpr uint32_t kTagPentaxPixelShift = 0x0243;

// Asks the layout for each sample, row by row, and stores its low byte first: 1000, which is
// 0x03E8, becomes E8 03. The rows follow one another without padding.
Bytes LittleEndianSamples(const PixelShiftLayout& layout, uint32_t frame) {
  Bytes data;
  for (uint32_t row = 0; row < layout.fHeight; ++row) {
    for (uint32_t col = 0; col < layout.fWidth; ++col) {
      const uint16_t sample = layout.fSample(frame, row, col);
      data.push_back(uint8_t(sample));
      data.push_back(uint8_t(sample >> 8));
    }
  }
  return data;
}

/// The maker note as the camera stores it in the private data: its name, its byte order (big-endian, as the camera's
/// notes are), and offsets counted from the start of the name.
Bytes PrivateData(bool flagged) {
  TiffDirectory note;
  std::vector<uint8_t> pixelShift(140);
  // Only the first byte of the entry tells a flagged capture from another; the remaining 139 stay
  // 0.
  pixelShift[0] = flagged ? 1 : 0;
  note.SetBytes(kTagPentaxPixelShift, kTypeUndefined, pixelShift);
  Bytes privateData = {'P', 'E', 'N', 'T', 'A', 'X', ' ', 0, 'M', 'M'};
  // The directory starts behind the ten bytes already there, so it is encoded for offset 10; its
  // offsets then count from the start of the name. The big-endian choice must agree with the "MM"
  // above.
  const Bytes directory = note.Encode(uint32_t(privateData.size()), true);
  privateData.insert(privateData.end(), directory.begin(), directory.end());
  return privateData;
}

}  // namespace

// Frame 3 holds 1000 + 6000 + 200 + 7 = 7207 at row 5, column 7. In pictures of up to 40 columns
// and 50 rows no two samples of the four frames are equal, so a misplaced sample or a swapped
// frame shows.
uint16_t PixelShiftSample(uint32_t frame, uint32_t row, uint32_t col) {
  return uint16_t(1000 + 2000 * frame + 40 * row + col);
}

Bytes PixelShiftDNG(const PixelShiftLayout& layout) {
  const uint32_t width = layout.fWidth;
  const uint32_t height = layout.fHeight;
  TiffBuilder builder;
  std::array<uint32_t, 4> offsets{};
  // All four frames are stored, even when the layout chains fewer directories or leaves out the
  // frames beneath them.
  for (uint32_t f = 0; f < 4; ++f) offsets[f] = builder.Add(LittleEndianSamples(layout, f));
  const auto frame = [&](uint32_t f) {
    TiffDirectory directory = MinimalDNG(width, height, offsets[f])
                                  .Set(kTagBlackLevelRepeatDim, kTypeShort, {2, 2})
                                  .Set(kTagBlackLevel, kTypeShort, {256, 256, 258, 258})
                                  .Set(kTagWhiteLevel, kTypeShort, {16383});
    // Only the main image keeps the version and the colour matrix; the other frames are plain raw
    // directories beneath their parents.
    if (f != 0) directory.Remove(kTagDNGVersion).Remove(kTagColorMatrix1);
    // The edit runs last, so it can replace or remove the tags set above. For frame 0, the make,
    // the private data, the opcode lists and the SubIFDs are still set after it.
    if (layout.fEdit) layout.fEdit(f, directory);
    return directory;
  };

  // Each chained directory is a small picture of its own, with its frame beneath it.
  const Bytes thumbnail(3, 0x80);
  uint32_t next = 0;
  // Counts down because a directory needs the offset of its successor; the last one gets 0, which
  // ends the chain. With no chained directories, `next` stays 0.
  for (uint32_t f = layout.fChained; f >= 1; --f) {
    TiffDirectory chained;
    chained.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
        .Set(kTagImageWidth, kTypeLong, {1})
        .Set(kTagImageLength, kTypeLong, {1})
        .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagStripOffsets, kTypeLong, {1.0 * builder.Add(thumbnail)})
        .Set(kTagStripByteCounts, kTypeLong, {3});
    // There are samples for frames up to 3 only, so a longer chain repeats that frame: with five
    // chained directories, the third, fourth and fifth all hold frame 3, and the edit is told 3
    // for each.
    if (layout.fSubDirectories) chained.Set(kTagSubIFDs, kTypeLong, {1.0 * builder.Add(frame(std::min(f, 3u)))});
    next = builder.Add(chained, next);
  }

  std::vector<double> beneath;
  if (layout.fMask) {
    // Opaque in the left half, transparent in the right.
    Bytes mask;
    for (uint32_t row = 0; row < height; ++row) {
      for (uint32_t col = 0; col < width; ++col) mask.push_back(col < width / 2 ? 255 : 0);
    }
    beneath.push_back(builder.Add(TiffDirectory()
                                      .Set(kTagNewSubFileType, kTypeLong, {kSubFileTransparencyMask})
                                      .Set(kTagImageWidth, kTypeLong, {1.0 * width})
                                      .Set(kTagImageLength, kTypeLong, {1.0 * height})
                                      .Set(kTagBitsPerSample, kTypeShort, {8})
                                      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricTransparencyMask})
                                      .Set(kTagStripOffsets, kTypeLong, {1.0 * builder.Add(mask)})
                                      .Set(kTagStripByteCounts, kTypeLong, {1.0 * mask.size()})));
  }
  if (layout.fReducedRaw) {
    const uint32_t reducedWidth = width / 2;
    const uint32_t reducedHeight = height / 2;
    // Two bytes for each of three planes, so 72 bytes for the 4 x 3 picture of the default layout.
    // Both bytes are 0x20, so every sample is 0x2020 in either byte order.
    const Bytes samples(size_t{2} * 3 * reducedWidth * reducedHeight, 0x20);
    TiffDirectory reduced;
    reduced.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
        .Set(kTagImageWidth, kTypeLong, {1.0 * reducedWidth})
        .Set(kTagImageLength, kTypeLong, {1.0 * reducedHeight})
        .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagStripOffsets, kTypeLong, {1.0 * builder.Add(samples)})
        .Set(kTagStripByteCounts, kTypeLong, {1.0 * samples.size()});
    if (layout.fEditReducedRaw) layout.fEditReducedRaw(reduced);
    beneath.push_back(builder.Add(reduced));
  }

  TiffDirectory first =
      frame(0).SetText(kTagMake, "PENTAX").SetBytes(kTagDNGPrivateData, kTypeByte, PrivateData(layout.fFlagged));
  // In the order of `fOpcodeLists`, whose index picks the tag; a list that is not given leaves its
  // tag out.
  const uint32_t listTags[] = {kTagOpcodeList1, kTagOpcodeList2, kTagOpcodeList3};
  for (size_t i = 0; i < layout.fOpcodeLists.size(); ++i) {
    if (layout.fOpcodeLists[i]) first.SetBytes(listTags[i], kTypeUndefined, *layout.fOpcodeLists[i]);
  }
  if (!beneath.empty()) first.Set(kTagSubIFDs, kTypeLong, beneath);
  return builder.Finish(first, next);
}

Bytes ScalingOpcodeList(double factor, uint32_t height, uint32_t width) {
  Bytes list;
  const auto put32 = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) list.push_back(uint8_t(value >> shift));
  };
  const auto putDouble = [&](double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    put32(uint32_t(bits >> 32));
    put32(uint32_t(bits));
  };
  put32(1);  // Opcodes.
  put32(8);  // MapPolynomial
  list.insert(list.end(), {1, 3, 0, 0});
  put32(0);        // Flags.
  put32(32 + 20);  // The bytes of its parameters: the area, then the degree and its two coefficients.
  // Top, left, bottom and right, then the first plane and the number of planes, then the row and
  // column pitch: every sample of three planes.
  for (const uint32_t value : {0u, 0u, height, width, 0u, 3u, 1u, 1u}) put32(value);
  // A polynomial of degree 1 with the coefficients 0 and `factor`, lowest power first: with a
  // factor of 2, 0.25 becomes 0 + 2 * 0.25 = 0.5.
  put32(1);
  putDouble(0);
  putDouble(factor);
  return list;
}

}  // namespace test
