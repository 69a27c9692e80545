/*
 * Builds a Hasselblad file in memory from the settings of a picture. WriteHasselblad adds the
 * parts to a TiffBuilder from the inside out, samples and thumbnail, then the raw directory, then
 * the EXIF directory, and the first directory last, because a directory holds the offsets of parts
 * already placed. MakerNote encodes a small directory of its own and takes in the block that
 * CalibrationBlock lays out, whose offsets count from that block's start.
 */
#include "support/hasselblad_files.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "support/tiff_builder.h"

namespace test {

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

Bytes CalibrationBlock(const HasselbladPicture& picture) {
  // The first 512 bytes are fixed fields. Each optional table is appended at the end and its
  // offset put into one of those fields, which stays 0 without the table.
  Bytes block(512, 0);
  Put32(block, 0, 0x4E494147);  // "GAIN"
  Put16(block, 32, picture.fCalibrationFormat);
  Put16(block, 66, picture.fModelCode);
  Put16(block, 44, picture.fCalibrationWidth != 0 ? picture.fCalibrationWidth : picture.fWidth);
  Put16(block, 46, picture.fHeight);
  Put16(block, 80, 10);
  for (size_t i = 0; i < 3; ++i) Put16(block, 82 + 2 * i, picture.fGains[i]);
  Put32(block, 188, picture.fExposureGain);
  Put16(block, 48, picture.fNoiseStripColumns[0]);
  Put16(block, 58, picture.fNoiseStripColumns[1]);
  if (!picture.fDiffusion.empty()) {
    block[41] = static_cast<uint8_t>(picture.fDiffusionShift);
    for (size_t i = 0; i < 4; ++i) Put16(block, 200 + 2 * i, static_cast<uint16_t>(picture.fDiffusionStrengths[i]));
    size_t at = block.size();
    Put32(block, 96, static_cast<uint32_t>(at));
    if (picture.fCalibrationFormat >= 30) {
      block.resize(at + 16);
      for (size_t i = 0; i < 4; ++i) Put32(block, at + 4 * i, picture.fDiffusionHeader[i]);
      // The offset at 96 names the header, and the header's third value says how far on the rows
      // begin. The default 16 puts them right behind the four values: header at 512, rows at 528.
      at += picture.fDiffusionHeader[2];
    }
    block.resize(at + 2 * picture.fDiffusion.size());
    for (size_t i = 0; i < picture.fDiffusion.size(); ++i) {
      Put16(block, at + 2 * i, static_cast<uint16_t>(picture.fDiffusion[i]));
    }
  }
  if (!picture.fBadColumns.empty()) {
    Put32(block, 108, static_cast<uint32_t>(block.size()));
    block.resize(block.size() + 2 + 8 * picture.fBadColumns.size());
    // Steps back to the start of the space just made. Two entries appended at 512 put the count at
    // 512 and the entries at 514 and 522; the last two of an entry's 8 bytes stay 0.
    size_t at = block.size() - 8 * picture.fBadColumns.size() - 2;
    Put16(block, at, static_cast<uint32_t>(picture.fBadColumns.size()));
    for (const auto& entry : picture.fBadColumns) {
      for (size_t i = 0; i < 3; ++i) Put16(block, at + 2 + 2 * i, entry[i]);
      at += 8;
    }
  }
  if (!picture.fShading.empty()) {
    const size_t at = block.size();
    Put32(block, 144, static_cast<uint32_t>(at));
    // The first five values take 10 bytes, the levels begin at byte 32 and the bytes between stay
    // 0. Nine values make 32 + 2 * 4 = 40 bytes.
    block.resize(at + 32 + 2 * (picture.fShading.size() - 5));
    for (size_t i = 0; i < picture.fShading.size(); ++i)
      Put16(block, i < 5 ? at + 2 * i : at + 32 + 2 * (i - 5), picture.fShading[i]);
  }
  return block;
}

/// The maker note's directory for the place at `offset`.
Bytes MakerNote(const HasselbladPicture& picture, uint32_t offset) {
  TiffDirectory note;
  // The 64 flag bits go out as two 32-bit numbers, low half first: 0x100000002 gives 2, then 1.
  note.Set(17, kTypeLong, {1.0 * picture.fModelCode})
      .Set(19, kTypeLong, {1.0 * uint32_t(picture.fFlags), 1.0 * uint32_t(picture.fFlags >> 32)})
      .Set(22, kTypeLong, {1.0 * picture.fCoating});
  if (picture.fCalibration) note.SetBytes(25, kTypeUndefined, CalibrationBlock(picture));
  if (!picture.fNoiseStrip.empty()) {
    Bytes strip(2 * picture.fNoiseStrip.size());
    for (size_t i = 0; i < picture.fNoiseStrip.size(); ++i) Put16(strip, 2 * i, picture.fNoiseStrip[i]);
    note.SetBytes(26, kTypeUndefined, strip);
    note.Set(27, kTypeShort, {1.0 * picture.fNoiseStripRows, 1.0 * picture.fNoiseStripWidth});
  }
  if (!picture.fSeam.empty()) note.Set(41, kTypeSRational, picture.fSeam);
  return note.Encode(offset, false);
}

}  // namespace

std::vector<uint8_t> WriteHasselblad(const HasselbladPicture& picture) {
  TiffBuilder builder;
  Bytes samples;
  if (picture.fLosslessJPEG) {
    // The pixel buffer takes a pointer that isn't const, so it gets a copy, which must live until
    // the encoding is done.
    std::vector<uint16_t> copy = picture.fSamples;
    const dng_pixel_buffer pixels(dng_rect::OfSize(picture.fHeight, picture.fWidth), 0, 1, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, copy.data());
    dng_memory_stream out;
    LosslessJPEGEncode(pixels, 16, out);
    out.Flush();
    samples = out.AsVector();
  } else {
    samples.resize(2 * picture.fSamples.size());
    for (size_t i = 0; i < picture.fSamples.size(); ++i) {
      samples[2 * i] = static_cast<uint8_t>(picture.fSamples[i]);
      samples[2 * i + 1] = static_cast<uint8_t>(picture.fSamples[i] >> 8);
    }
  }
  const uint32_t samplesOffset = builder.Add(samples);
  const uint32_t thumbnailOffset = builder.Add(Bytes(4 * 4 * 3, 128));

  TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {1.0 * picture.fRawSubFileType})
      .Set(kTagImageWidth, kTypeLong, {1.0 * picture.fWidth})
      .Set(kTagImageLength, kTypeLong, {1.0 * picture.fHeight})
      .Set(kTagBitsPerSample, kTypeShort, {16})
      .Set(kTagCompression, kTypeShort, {picture.fLosslessJPEG ? 7.0 : 1.0})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * samplesOffset})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {1.0 * picture.fHeight})
      .Set(kTagStripByteCounts, kTypeLong, {1.0 * samples.size()})
      .Set(kTagWhiteLevel, kTypeLong, {1.0 * picture.fWhite});
  // The picture's fields put rows first, but these tags take the horizontal value first.
  if (picture.fCropHeight != 0) {
    raw.Set(kTagDefaultCropOrigin, kTypeLong, {1.0 * picture.fCropLeft, 1.0 * picture.fCropTop})
        .Set(kTagDefaultCropSize, kTypeLong, {1.0 * picture.fCropWidth, 1.0 * picture.fCropHeight});
  }
  const uint32_t rawOffset = builder.Add(raw);

  // The one entry's bytes follow the directory, whose place is then known.
  const uint32_t exifOffset = builder.NextOffset();
  // The place is worked out before encoding, as the note's own offsets depend on it: 2 bytes for
  // the entry count, 12 for the one entry and 4 for the next directory's offset, so EXIF at 1000
  // puts the note at 1018. A second EXIF entry would move it by 12 bytes or more. Nothing may be
  // added to the builder between NextOffset and the Add of these bytes.
  const uint32_t noteOffset = exifOffset + 2 + 12 + 4;
  TiffDirectory exif;
  exif.SetBytes(kTagMakerNote, kTypeUndefined, MakerNote(picture, noteOffset));
  const Bytes exifBytes = exif.Encode(exifOffset, false);
  const Bytes note = MakerNote(picture, noteOffset);
  // Stops the program if the note didn't land at noteOffset, since its offsets would then point
  // elsewhere in the file.
  if (!std::equal(note.begin(), note.end(), exifBytes.begin() + (noteOffset - exifOffset))) std::abort();
  builder.Add(exifBytes);

  TiffDirectory first;
  first.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
      .SetText(kTagMake, "Hasselblad")
      .SetText(kTagModel, picture.fModel)
      .SetText(kTagUniqueCameraModel, picture.fUniqueModel)
      .Set(kTagImageWidth, kTypeLong, {4})
      .Set(kTagImageLength, kTypeLong, {4})
      .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * thumbnailOffset})
      .Set(kTagSamplesPerPixel, kTypeShort, {3})
      .Set(kTagRowsPerStrip, kTypeLong, {4})
      .Set(kTagStripByteCounts, kTypeLong, {4 * 4 * 3})
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {1.0 * rawOffset})
      .Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset});
  if (picture.fBaselineExposure) first.Set(kTagBaselineExposure, kTypeSRational, {*picture.fBaselineExposure});
  if (picture.fDNG) first.Set(kTagDNGVersion, kTypeByte, {1, 2, 0, 0});
  return builder.Finish(first);
}

}  // namespace test
