/*
 * C entry points that forward to one JPEGDecoder object. The calls that return an error wrap their
 * work in a lambda and hand it to CallChecked along with the pointers they were given.
 * ZQJPEGDecoderCreate makes the object and ZQJPEGDecoderRelease destroys it; the calls in between
 * share its state, so the first one that needs the header parses the stream up to the first scan,
 * and each read of pixels goes on from the row where the last one ended.
 */
#include "jpeg/common/c_interface.h"
#include "jpeg/decode/decoder.h"

using namespace ZQJPEG::Impl;

void ZQJPEGDecodeOptionsInitDefault(ZQJPEGDecodeOptions* options) {
  // Fields not named here become 0, eighthScale among them, so the default output is full size.
  if (options) *options = {.cachedReading = 1, .threadedHuffman = 1};
}

ZQJPEGError ZQJPEGDecoderCreate(const ZQJPEGReader* reader, const ZQJPEGDecodeOptions* options,
                                ZQJPEGDecoder** decoder) {
  // The result is cleared before the check and the construction, so a failure in either leaves
  // null there.
  const auto create = [&] {
    *decoder = nullptr;
    Require(IsLibraryInitialized() && reader->read, eZQJPEGErrorInvalidArgument);
    *decoder = new ZQJPEGDecoder(*reader, *options);
  };
  return CallChecked(create, reader, options, decoder);
}

ZQJPEGError ZQJPEGDecoderGetLocalControl(ZQJPEGDecoder* decoder, ZQJPEGDecoderLocalControl* control) {
  return CallChecked([&] { *control = decoder->GetLocalControl(); }, decoder, control);
}

ZQJPEGError ZQJPEGDecoderSetLocalControl(ZQJPEGDecoder* decoder, const ZQJPEGDecoderLocalControl* control) {
  // The thread count, scheduler and choice of transform are taken up when the first band is
  // prepared; setting them later does not change them.
  return CallChecked([&] { decoder->SetLocalControl(*control); }, decoder, control);
}

ZQJPEGError ZQJPEGDecoderReadHeader(ZQJPEGDecoder* decoder, ZQJPEGHeader* header) {
  return CallChecked([&] { *header = decoder->ReadHeader(); }, decoder, header);
}

ZQJPEGError ZQJPEGDecoderGetMetaDataCount(ZQJPEGDecoder* decoder, uint32_t* count) {
  return CallChecked([&] { *count = uint32_t(decoder->MetaData().size()); }, decoder, count);
}

ZQJPEGError ZQJPEGDecoderGetMetaData(ZQJPEGDecoder* decoder, uint32_t index, ZQJPEGMetaData* segment) {
  const auto get = [&] {
    Require(index < decoder->MetaData().size(), eZQJPEGErrorInvalidArgument);
    // The segment points at the payload without copying it, so the caller must not free it. Marker
    // APP1 gives the number 1.
    const auto& [marker, payload] = decoder->MetaData()[index];
    *segment = {payload.data(), uint16_t(payload.size()), uint8_t(marker - ZQJPEG::kMarkerAPP0)};
  };
  return CallChecked(get, decoder, segment);
}

ZQJPEGError ZQJPEGDecoderSetOutColorSpace(ZQJPEGDecoder* decoder, int32_t colorSpace) {
  return CallChecked([&] { decoder->SetOutColorSpace(colorSpace); }, decoder);
}

ZQJPEGError ZQJPEGDecoderReadContent(ZQJPEGDecoder* decoder, const ZQJPEGImageContent* target) {
  return CallChecked([&] { decoder->ReadContent(*target); }, decoder, target);
}

ZQJPEGError ZQJPEGDecoderReadTiledContent(ZQJPEGDecoder* decoder, const ZQJPEGTiledContentWriter* writer) {
  return CallChecked([&] { decoder->DecodeBands(*writer); }, decoder, writer);
}

ZQJPEGError ZQJPEGDecoderGetNextTileInfo(ZQJPEGDecoder* decoder, ZQJPEGRect* area) {
  // Asking does not advance: the same area comes back until its content is read, and its height is
  // 0 after the last band.
  return CallChecked([&] { *area = decoder->NextBand(); }, decoder, area);
}

ZQJPEGError ZQJPEGDecoderReadNextTileContent(ZQJPEGDecoder* decoder, const ZQJPEGImageContent* target) {
  return CallChecked([&] { decoder->DecodeNextBand(*target); }, decoder, target);
}

ZQJPEGError ZQJPEGGetUnusedCacheBytesCount(ZQJPEGDecoder* decoder, uint32_t* count) {
  return CallChecked([&] { *count = decoder->GetUnusedCacheBytesCount(); }, decoder, count);
}

void ZQJPEGDecoderRelease(ZQJPEGDecoder* decoder) { delete decoder; }
