/*
 * Describes how an image is stored, as tags in a TIFF directory, and later records where its tiles
 * ended up. The constructor adds the whole set, including offset and byte count tags with a slot
 * for each tile, so the room these take is settled before image data is written. EndTile then
 * fills the slots through the references kept to those two tags.
 */
#include "negative/writer/basic_tag_set.h"

#include "foundation/streams/stream.h"
#include "negative/tiff/ifd.h"
#include "negative/writer/directory.h"

namespace {

void AddSampleTags(dng_tiff_directory& directory, const dng_ifd& ifd) {
  const auto forEverySample = [&](TagCode code, uint32_t value) {
    directory.Add(tag_shorts(code, std::vector(ifd.fSamplesPerPixel, value)));
  };
  const uint32_t bits = ifd.fBitsPerSample[0];

  directory.Add(tag_shorts(kTagSamplesPerPixel, {ifd.fSamplesPerPixel}));
  forEverySample(kTagBitsPerSample, bits);
  if (ifd.fSampleFormat[0] != kSampleFormatUnsigned) forEverySample(kTagSampleFormat, ifd.fSampleFormat[0]);
  // At 10, 12 or 24 bits, say, the order of bits within a byte is stated outright; 1 puts the high
  // bits first.
  if (bits != 8 && bits != 16 && bits != 32) directory.Add(tag_uint16(kTagFillOrder, 1));

  // Taking first() of more elements than the span holds is undefined, so the count is checked
  // beforehand.
  Require(ifd.fExtraSamplesCount <= ifd.fExtraSamples.size());
  directory.AddUnlessEmpty(tag_shorts(kTagExtraSamples, std::span(ifd.fExtraSamples).first(ifd.fExtraSamplesCount)));
}

void AddLayoutTags(dng_tiff_directory& directory, const dng_ifd& ifd) {
  directory.Add(tag_shorts(kTagPlanarConfiguration, {static_cast<uint32_t>(PlanarConfiguration::kInterleaved)}));
  directory.Add(tag_uint32(ifd.fUsesStrips ? kTagRowsPerStrip : kTagTileLength, ifd.fTileLength));
  if (!ifd.fUsesStrips) directory.Add(tag_uint32(kTagTileWidth, ifd.fTileWidth));
  if (ifd.fSubTileBlockRows != 1 || ifd.fSubTileBlockCols != 1) {
    directory.Add(tag_shorts(kTagSubTileBlockSize, {ifd.fSubTileBlockRows, ifd.fSubTileBlockCols}));
  }
  if (ifd.fRowInterleaveFactor != 1) directory.Add(tag_shorts(kTagRowInterleaveFactor, {ifd.fRowInterleaveFactor}));
}

}  // namespace

// The number of slots is taken from TilesPerImage here, so the layout in ifd must be final by now.
dng_basic_tag_set::dng_basic_tag_set(dng_tiff_directory& directory, const dng_ifd& ifd)
    : fOffsets(directory.Add(tag_offsets(ifd.fUsesStrips ? kTagStripOffsets : kTagTileOffsets, ifd.TilesPerImage()))),
      fByteCounts(
          directory.Add(tag_offsets(ifd.fUsesStrips ? kTagStripByteCounts : kTagTileByteCounts, ifd.TilesPerImage()))) {
  directory.Add(tag_uint32(kTagNewSubFileType, ifd.fNewSubFileType));
  directory.Add(tag_uint32(kTagImageWidth, ifd.fImageWidth));
  directory.Add(tag_uint32(kTagImageLength, ifd.fImageLength));
  directory.Add(tag_shorts(kTagPhotometricInterpretation, {ifd.fPhotometricInterpretation}));
  directory.Add(tag_shorts(kTagCompression, {ifd.fCompression}));
  if (ifd.fPredictor != kPredictorNone) directory.Add(tag_shorts(kTagPredictor, {ifd.fPredictor}));
  AddSampleTags(directory, ifd);
  AddLayoutTags(directory, ifd);
}

void dng_basic_tag_set::EndTile(dng_stream& stream, uint32_t tile, uint64_t start) {
  // A file too long for these is refused when it is complete.
  const uint64_t length = stream.Position() - start;
  fOffsets.SetLong(tile, static_cast<uint32_t>(start));
  fByteCounts.SetLong(tile, static_cast<uint32_t>(length));
  // Padding comes after the length was taken: a tile of 101 bytes at 2000 is recorded as 101, and
  // the stream moves on to 2102.
  PadToEven(stream, length);
}
