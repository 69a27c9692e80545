/*
 * Assembles a RAF file in memory from a picture's description. The samples are first rearranged
 * for the double-width or alternating forms, then encoded, then put behind a directory of their
 * own and compressed where the picture asks for it. Only then are the sizes known from which the
 * header's offsets follow, so the header is written last of the parts, though it stands first in
 * the file. The header, the raw tags and the directory of the samples are big-endian, whatever the
 * byte order of the samples themselves.
 */
#include "support/raf_files.h"

#include <algorithm>
#include <string_view>

#include <bzlib.h>

#include "support/fuji_compressed.h"
#include "support/tiff_builder.h"

namespace test {

namespace {

// Appends the high byte first and drops whatever lies above 16 bits, which `Put32` relies on only
// for the low half it has already masked.
void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value >> 8));
  bytes.push_back(uint8_t(value));
}
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  Put16(bytes, value >> 16);
  Put16(bytes, value & 0xFFFF);
}
// Appends exactly `size` bytes, filling short text with zeros and cutting long text, so that the
// fields behind it keep their fixed places.
void PutText(std::vector<uint8_t>& bytes, std::string_view text, size_t size) {
  std::string padded(text);
  padded.resize(size, '\0');
  bytes.insert(bytes.end(), padded.begin(), padded.end());
}

/// The maker note's own directory, whose offsets count from the note's start, behind its header.
std::vector<uint8_t> FujiMakerNote(const RafPicture& picture) {
  constexpr uint32_t kDirectory = 12;
  TiffDirectory note;
  note.SetBytes(0x0000, kTypeUndefined, {'0', '1', '3', '0'});
  note.Set(0x1403, kTypeShort, {1.0 * picture.fDynamicRange});
  // Eight bytes of name and a little-endian offset of four bytes make up the 12 bytes before the
  // directory. The same number goes to `Encode`, so that values stored outside their entries are
  // found from the note's start.
  std::vector<uint8_t> bytes = {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', kDirectory, 0, 0, 0};
  const std::vector<uint8_t> directory = note.Encode(kDirectory, false);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  return bytes;
}

// A JPEG without a picture: the start marker, one APP1 segment with the EXIF data, and the end
// marker. Speed, focal length and maker note are left out when their values are 0.
std::vector<uint8_t> ExifJPEG(const RafPicture& picture) {
  TiffBuilder builder(false);
  TiffDirectory exif;
  if (picture.fISO != 0) exif.Set(kTagISOSpeedRatings, kTypeShort, {1.0 * picture.fISO});
  if (picture.fFocalLength != 0) exif.Set(kTagFocalLength, kTypeRational, {picture.fFocalLength});
  if (picture.fDynamicRange != 0) exif.SetBytes(kTagMakerNote, kTypeUndefined, FujiMakerNote(picture));
  TiffDirectory ifd;
  ifd.SetText(kTagMake, picture.fMake);
  ifd.SetText(kTagModel, picture.fModel);
  ifd.Set(kTagOrientation, kTypeShort, {1});
  // The EXIF directory goes into the builder before the main one is finished, because the main one
  // stores its offset.
  ifd.Set(kTagExifIFD, kTypeLong, {1.0 * builder.Add(exif)});
  const std::vector<uint8_t> tiff = builder.Finish(ifd);
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1};
  // The segment's length counts its own two bytes and the six of the "Exif" name besides the TIFF
  // data. It has 16 bits, so the TIFF data must stay within 65527 bytes.
  Put16(jpeg, uint32_t(tiff.size() + 8));
  PutText(jpeg, std::string_view("Exif\0\0", 6), 6);
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// The tags are a count of 32 bits, then the entries: a tag and a length in bytes, 16 bits each,
// then the values. The entries are gathered apart because the count in front of them is known only
// at the end. Sizes and positions are stored with the vertical value first.
std::vector<uint8_t> RawTags(const RafPicture& picture) {
  std::vector<uint8_t> entries;
  uint32_t count = 0;
  const auto entry = [&](uint16_t tag, const std::vector<uint16_t>& values) {
    Put16(entries, tag);
    Put16(entries, uint32_t(values.size() * 2));
    for (const uint16_t value : values) Put16(entries, value);
    ++count;
  };
  // The size as stored, not as seen: a picture of 8 x 6 is given as 16 wide and 3 high. The
  // claimed height has no effect in this form.
  if (picture.fDoubleWidth) {
    entry(0x0100, {uint16_t(picture.fHeight / 2), uint16_t(picture.fWidth * 2)});
  } else {
    entry(0x0100,
          {uint16_t(picture.fClaimedHeight != 0 ? picture.fClaimedHeight : picture.fHeight), uint16_t(picture.fWidth)});
  }
  if (picture.fCropWidth != 0) {
    entry(0x0110, {uint16_t(picture.fCropTop), uint16_t(picture.fCropLeft)});
    entry(0x0111, {uint16_t(picture.fCropHeight), uint16_t(picture.fCropWidth)});
  }
  if (picture.fAspectWidth != 0) entry(0x0115, {uint16_t(picture.fAspectHeight), uint16_t(picture.fAspectWidth)});
  if (picture.fSecondWidth != 0) entry(0x0121, {uint16_t(picture.fSecondHeight), uint16_t(picture.fSecondWidth)});
  // Written by hand, as `entry` takes 16-bit values and would double the length of these single
  // bytes.
  if (!picture.fLayout.empty()) {
    Put16(entries, 0x0130);
    Put16(entries, uint32_t(picture.fLayout.size()));
    entries.insert(entries.end(), picture.fLayout.begin(), picture.fLayout.end());
    ++count;
  }
  if (!picture.fDaylight.empty()) entry(0x2100, picture.fDaylight);
  if (picture.fStorage == RafStorage::kCompressed && !picture.fBayer) {
    // The colours of the 6 x 6 cell, 0 red, 1 green, 2 blue, as the coding lays them out; the file lists them from
    // the last to the first.
    constexpr uint8_t kLayout[36] = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
                                     1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
    Put16(entries, 0x0131);
    Put16(entries, 36);
    for (int i = 0; i < 36; ++i) entries.push_back(kLayout[35 - i]);
    ++count;
  }
  if (!picture.fLevels.empty()) entry(0x2ff0, picture.fLevels);
  std::vector<uint8_t> tags;
  Put32(tags, count);
  tags.insert(tags.end(), entries.begin(), entries.end());
  return tags;
}

/// 12-bit samples, two to three bytes, low bits first.
void Packed12(const std::vector<uint16_t>& samples, std::vector<uint8_t>& bytes) {
  const size_t start = bytes.size();
  // Three bytes for each pair; an odd sample at the end is dropped.
  bytes.resize(start + samples.size() / 2 * 3);
  uint8_t* out = bytes.data() + start;
  for (size_t i = 0; i + 1 < samples.size(); i += 2, out += 3) {
    const uint32_t a = samples[i];
    const uint32_t b = samples[i + 1];
    // The samples 0xABC and 0xDEF become BC FA DE: the middle byte holds the high four bits of the
    // first below the low four of the second. Samples must fit into 12 bits, or the first would
    // spill into the second.
    out[0] = uint8_t(a);
    out[1] = uint8_t((a >> 8) | (b & 15) << 4);
    out[2] = uint8_t(b >> 4);
  }
}

/// 12-bit samples, eight to three little-endian words, highest bits first, running on from row to row; zeros fill
/// the last group.
void Packed12Words(const RafPicture& picture, std::vector<uint8_t>& bytes) {
  const std::vector<uint16_t>& samples = picture.fSamples;
  const size_t groups = (samples.size() + 7) / 8;
  const size_t start = bytes.size();
  bytes.resize(start + groups * 12);
  uint8_t* out = bytes.data() + start;
  for (size_t group = 0; group < groups; ++group) {
    // Eight samples are 96 bits: three words.
    uint32_t words[3] = {};
    for (size_t k = 0; k < 8; ++k) {
      const size_t i = group * 8 + k;
      const uint32_t sample = i < samples.size() ? samples[i] : 0;
      const size_t bit = k * 12;  // From the first word's highest bit on.
      const size_t word = bit / 32;
      // The distance from the sample's place to the word's lowest bit; negative when the sample
      // runs over into the next word. Sample 2 starts at bit 24, which gives -4: its high eight
      // bits end the first word and its low four start the second. Sample 5 is split likewise,
      // with -8. Sample 7 ends exactly at the third word's end, so `word + 1` stays within the
      // three.
      const auto shift = int(32 - 12 - bit % 32);
      if (shift >= 0) {
        words[word] |= sample << shift;
      } else {
        words[word] |= sample >> -shift;
        words[word + 1] |= sample << (32 + shift);
      }
    }
    for (const uint32_t word : words) {
      out[0] = uint8_t(word);
      out[1] = uint8_t(word >> 8);
      out[2] = uint8_t(word >> 16);
      out[3] = uint8_t(word >> 24);
      out += 4;
    }
  }
}

/// 14-bit samples packed high bits first, then every 32-bit word byte-reversed.
void Swapped14(const std::vector<uint16_t>& samples, std::vector<uint8_t>& bytes) {
  uint64_t bits = 0;
  uint32_t filled = 0;
  const size_t start = bytes.size();
  // Rounded up to whole 32-bit words, since the reversal below works on four bytes at a time:
  // three samples are 42 bits and take eight bytes. The bytes that no sample reaches stay 0.
  bytes.resize(start + (samples.size() * 14 + 31) / 32 * 4, 0);
  uint8_t* out = bytes.data() + start;
  for (const uint16_t sample : samples) {
    // Older bits may fall off the top: only the lowest `filled` bits are still to be written, at
    // most 7 left over and 14 new.
    bits = bits << 14 | sample;
    filled += 14;
    while (filled >= 8) {
      *out++ = uint8_t(bits >> (filled - 8));
      filled -= 8;
    }
  }
  // The bits left over move to the top of the last byte: of 42 bits, two remain after five bytes
  // and are shifted up by six.
  if (filled > 0) *out = uint8_t(bits << (8 - filled));
  for (size_t i = start; i < bytes.size(); i += 4) std::reverse(bytes.begin() + long(i), bytes.begin() + long(i) + 4);
}

/// A TIFF header whose first directory points to the directory of the samples, which follow it.
std::vector<uint8_t> SampleDirectory(const RafPicture& picture, uint32_t sampleBytes) {
  // The second directory's offset: 8 bytes of header, then a first directory of a 2-byte count,
  // one 12-byte entry and the 4-byte offset of the next. Another entry in the first directory
  // would change it.
  constexpr uint32_t kSecond = 8 + 2 + 12 + 4;
  TiffDirectory first;
  first.Set(0xF000, kTypeLong, {kSecond});
  const auto directory = [&](uint32_t samplesOffset) {
    TiffDirectory samples;
    // These are the picture's own width and height, also when the samples are stored double-width
    // or with two sets in alternating rows.
    samples.Set(0xF001, kTypeLong, {1.0 * picture.fWidth})
        .Set(0xF002, kTypeLong, {1.0 * picture.fHeight})
        .Set(0xF003, kTypeLong, {1.0 * picture.fBits})
        .Set(0xF007, kTypeLong, {1.0 * samplesOffset})
        .Set(0xF008, kTypeLong, {1.0 * sampleBytes});
    if (!picture.fBlacks.empty()) {
      samples.Set(0xF00A, kTypeLong, std::vector<double>(picture.fBlacks.begin(), picture.fBlacks.end()));
    }
    if (!picture.fDistortion.empty()) samples.Set(0xF00B, kTypeSRational, picture.fDistortion);
    if (!picture.fLateralColor.empty()) samples.Set(0xF00F, kTypeSRational, picture.fLateralColor);
    if (!picture.fVignetting.empty()) samples.Set(0xF010, kTypeSRational, picture.fVignetting);
    return samples.Encode(kSecond, true);
  };
  // Encoded once with a placeholder offset just to learn the size. The offset takes four bytes
  // whatever its value, so the second encoding is as long, and the samples begin right behind it.
  const auto size = uint32_t(directory(0).size());
  std::vector<uint8_t> block = {'M', 'M', 0, 42, 0, 0, 0, 8};
  const std::vector<uint8_t> head = first.Encode(8, true);
  block.insert(block.end(), head.begin(), head.end());
  const std::vector<uint8_t> samples = directory(kSecond + size);
  block.insert(block.end(), samples.begin(), samples.end());
  return block;
}

}  // namespace

// Encodes `fSamples` alone, in the order in which they stand; `WriteRAF` does any rearranging
// before and calls this once for each separately stored set.
std::vector<uint8_t> EncodeRafSamples(const RafPicture& picture) {
  std::vector<uint8_t> bytes;
  switch (picture.fStorage) {
    case RafStorage::kWords16:
      bytes.resize(picture.fSamples.size() * 2);
      for (size_t i = 0; i < picture.fSamples.size(); ++i) {
        // Low byte first, unlike the header and the tags.
        bytes[2 * i] = uint8_t(picture.fSamples[i]);
        bytes[2 * i + 1] = uint8_t(picture.fSamples[i] >> 8);
      }
      break;
    case RafStorage::kSwapped14: Swapped14(picture.fSamples, bytes); break;
    case RafStorage::kPacked12: Packed12(picture.fSamples, bytes); break;
    case RafStorage::kPacked12Words:
    case RafStorage::kPacked12InWords: Packed12Words(picture, bytes); break;
    case RafStorage::kCompressed:
      bytes = EncodeFujiCompressed({.fWidth = picture.fWidth,
                                    .fHeight = picture.fHeight,
                                    .fBits = picture.fBits,
                                    .fXTrans = !picture.fBayer,
                                    .fSamples = picture.fSamples});
      break;
  }
  return bytes;
}

namespace {

/// The rows of the double-width form: picture rows 2y and 2y + 1 side by side, sample by sample.
std::vector<uint16_t> DoubleWidth(const RafPicture& picture) {
  std::vector<uint16_t> wide(picture.fSamples.size());
  const size_t width = picture.fWidth;
  for (size_t row = 0; row < picture.fHeight; ++row) {
    for (size_t col = 0; col < width; ++col) {
      // With a width of 4, the sample at row 3, column 2 goes to 8 + 4 + 1 = 13, which is row 1,
      // column 5 of the wide picture. Even rows fill the even columns and odd rows the odd ones,
      // so the height must be even.
      wide[(row / 2) * 2 * width + 2 * col + row % 2] = picture.fSamples[row * width + col];
    }
  }
  return wide;
}

std::vector<uint8_t> Bzip2(const std::vector<uint8_t>& bytes) {
  // Data that does not compress grows a little, so the buffer has room for one percent and 1000
  // bytes more. The call replaces `size` with the length it wrote.
  std::vector<uint8_t> packed(bytes.size() + bytes.size() / 100 + 1000);
  auto size = unsigned(packed.size());
  // A copy, because the library takes its source through a pointer that is not const.
  std::vector<uint8_t> source = bytes;
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size, reinterpret_cast<char*>(source.data()),
                           unsigned(source.size()), 9, 0, 0);
  packed.resize(size);
  packed.insert(packed.begin(), 4, 0);
  return packed;
}

}  // namespace

std::vector<uint8_t> WriteRAF(const RafPicture& picture) {
  constexpr uint32_t kJPEGOffset = 0x94;
  const std::vector<uint8_t> jpeg = ExifJPEG(picture);
  const std::vector<uint8_t> tags = RawTags(picture);
  // What the samples look like in the file; `picture` stays as the caller gave it, and the tags
  // and the directory are made from it.
  RafPicture stored = picture;
  if (picture.fDoubleWidth) {
    stored.fSamples = DoubleWidth(picture);
    stored.fWidth *= 2;
    stored.fHeight /= 2;
  }
  if (!picture.fSecondSamples.empty() && picture.fSets == RafSets::kAlternateRows) {
    // Both sets in the main data, which count as the first's bytes; the second set's entry gives its half.
    stored.fSamples.clear();
    // Row 0 of the first set, row 0 of the second, row 1 of the first and so on, which gives twice
    // the rows. The second set is then cleared in `stored`, so that it is not encoded again by
    // itself.
    for (size_t row = 0; row < picture.fHeight; ++row) {
      for (const auto* set : {&picture.fSamples, &picture.fSecondSamples}) {
        const auto first = set->begin() + long(row * picture.fWidth);
        stored.fSamples.insert(stored.fSamples.end(), first, first + long(picture.fWidth));
      }
    }
    stored.fHeight *= 2;
    stored.fSecondSamples.clear();
  }
  std::vector<uint8_t> samples = EncodeRafSamples(stored);
  if (picture.fDirectory) {
    // The directory is put in front before any compression, so a compressed block contains it too.
    // Its offset to the samples counts from the block's own start.
    std::vector<uint8_t> block = SampleDirectory(picture, uint32_t(samples.size()));
    block.insert(block.end(), samples.begin(), samples.end());
    samples = std::move(block);
  }
  uint32_t count = uint32_t(samples.size());
  if (picture.fSets == RafSets::kAlternateRows && !picture.fSecondSamples.empty()) count /= 2;
  std::vector<uint8_t> second;
  if (!stored.fSecondSamples.empty()) {
    // The second set is encoded with the storage and size of the first, and gets no directory in
    // front.
    RafPicture other = picture;
    other.fSamples = picture.fSecondSamples;
    second = EncodeRafSamples(other);
  }
  if (picture.fBzip2) {
    samples = Bzip2(samples);
    // The header must give the compressed length, with the four zero bytes included.
    count = uint32_t(samples.size());
    if (!second.empty()) second = Bzip2(second);
  }
  const auto tagsOffset = uint32_t(kJPEGOffset + jpeg.size());
  // Rounded up to a multiple of 16: tags that end at 1001 put the raw data at 1008. The gap is
  // filled with zeros below.
  const uint32_t rawOffset = (tagsOffset + uint32_t(tags.size()) + 15) / 16 * 16;
  const auto secondOffset = uint32_t(rawOffset + samples.size());

  std::vector<uint8_t> file;
  PutText(file, "FUJIFILMCCD-RAW 0201FF000000", 28);
  PutText(file, picture.fModel, 32);
  PutText(file, "0100", 24);
  // The texts above take 28 + 32 + 24 = 84 bytes, so these seven words run from 0x54 to 0x70.
  // Their order is fixed, as nothing in the file names them.
  for (const uint32_t value :
       {kJPEGOffset, uint32_t(jpeg.size()), tagsOffset, uint32_t(tags.size()), rawOffset, count, picture.fFormat}) {
    Put32(file, value);
  }
  const bool alternate = picture.fSets == RafSets::kAlternateRows && !picture.fSecondSamples.empty();
  if (!second.empty() || alternate) {
    // The second set's tags are those of the first.
    file.resize(0x78, 0);
    // Alternating sets share the main data, so the second entry points at its latter half; a
    // separate set begins right after the first set's bytes, without alignment.
    const uint32_t secondAt = alternate ? rawOffset + count : secondOffset;
    const uint32_t secondCount = alternate ? count : uint32_t(second.size());
    for (const uint32_t value : {tagsOffset, uint32_t(tags.size()), secondAt, secondCount}) {
      Put32(file, value);
    }
  }
  // Fills the header up to the JPEG's fixed offset, with or without the words of a second set.
  file.resize(kJPEGOffset, 0);
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  file.insert(file.end(), tags.begin(), tags.end());
  file.resize(rawOffset, 0);
  file.insert(file.end(), samples.begin(), samples.end());
  file.insert(file.end(), second.begin(), second.end());
  return file;
}

}  // namespace test
