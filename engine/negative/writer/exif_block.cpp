/*
 * Builds an EXIF block laid out like a small TIFF file: header, main directory, EXIF and GPS
 * directories, then an optional chained directory with a JPEG thumbnail. Offsets are computed from
 * directory sizes before anything is written, so the tags must be complete before Locate runs, and
 * the parts must be put in the order in which they were measured.
 */
#include "foundation/core/safe_arithmetic.h"
#include "foundation/streams/memory_stream.h"
#include "negative/metadata.h"
#include "negative/writer/exif_tag_set.h"
#include "negative/writer/preview.h"

namespace {

constexpr dng_resolution kThumbnailResolution = {{72, 1}, {72, 1}, kResolutionUnitInch};

void PutThumbnail(dng_stream& stream, std::span<const uint8_t> jpeg) {
  dng_tiff_directory directory;
  directory.Add(tag_uint16(kTagCompression, kCompressionOldJPEG));
  AddResolutionTags(directory, kThumbnailResolution);
  directory.Add(tag_uint32(kTagJPEGInterchangeFormatLength, SafeCast<uint32_t>(jpeg.size())));
  tiff_tag& offset = directory.Add(tag_offsets(kTagJPEGInterchangeFormat));
  // The offset tag is added before Size() is asked, so it is counted too. A directory of 90 bytes
  // put at 1000 has its JPEG at 1090.
  offset.SetLong(0, SafeAdd(stream.Position(), directory.Size()));

  directory.Put(stream);
  stream.Put(jpeg);
}

}  // namespace

std::unique_ptr<dng_memory_block> dng_metadata::BuildExifBlock(dng_memory_allocator& allocator,
                                                               const dng_resolution* resolution, bool includeIPTC,
                                                               const dng_jpeg_preview* thumbnail) const {
  dng_tiff_directory main;
  if (resolution) AddResolutionTags(main, *resolution);
  if (includeIPTC) main.AddUnlessEmpty(tag_iptc(IPTCData()));
  dng_exif_tag_set exif(main, this, dng_exif_tag_set::Container::kJPEG);

  dng_memory_stream stream(allocator);
  // Without main tags the stream stays empty, and a thumbnail is dropped as well.
  if (!main.IsEmpty()) {
    const uint32_t end = exif.Locate(SafeAdd(kTIFFHeaderSize, main.Size()));
    if (thumbnail) main.SetChained(end);

    PutTIFFHeader(stream);
    main.Put(stream);
    exif.Put(stream);
    if (thumbnail) PutThumbnail(stream, thumbnail->fCompressedData->Span());
    stream.Flush();
  }
  return stream.AsMemoryBlock(allocator);
}
