/*
 * Exposes the encoder as C functions around an opaque handle. Each call that can fail runs its
 * work as a lambda inside CallChecked, which also receives the pointers that the lambda uses and
 * yields the error code. A whole picture goes through one WriteContent call, from memory or from a
 * reader; strips need a header first, then one call each from top to bottom.
 */
#include "jpeg/common/c_interface.h"
#include "jpeg/encode/encoder.h"

using namespace ZQJPEG::Impl;

// Deriving makes the handle the encoder itself, so no function here has to cast it. It adds no
// state.
struct ZQJPEGEncoder : JPEGEncoder {
  using JPEGEncoder::JPEGEncoder;
};

void ZQJPEGEncodeOptionsInitDefault(ZQJPEGEncodeOptions* options) {
  // Members not named here become zero.
  if (options) *options = {.quality = 8};
}

ZQJPEGError ZQJPEGEncoderCreate(const ZQJPEGWriter* writer, const ZQJPEGEncodeOptions* options,
                                ZQJPEGEncoder** encoder) {
  // The handle is cleared before anything can fail, so a failed creation leaves null, which
  // ZQJPEGEncoderRelease accepts.
  const auto create = [&] {
    *encoder = nullptr;
    Require(IsLibraryInitialized() && writer->write, eZQJPEGErrorInvalidArgument);
    *encoder = new ZQJPEGEncoder(*writer, *options);
  };
  return CallChecked(create, writer, options, encoder);
}

ZQJPEGError ZQJPEGEncoderWriteHeader(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header) {
  return CallChecked([&] { encoder->WriteHeader(*header); }, encoder, header);
}

ZQJPEGError ZQJPEGEncoderWriteMetaData(ZQJPEGEncoder* encoder, const ZQJPEGMetaData* segment) {
  return CallChecked([&] { encoder->WriteMetaData(*segment); }, encoder, segment);
}

ZQJPEGError ZQJPEGEncoderBulkWriteMetaData(ZQJPEGEncoder* encoder, const uint8_t* data, uint32_t length) {
  return CallChecked([&] { encoder->BulkWriteMetaData({data, length}); }, encoder, data);
}

ZQJPEGError ZQJPEGEncoderWriteContent(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header,
                                      const ZQJPEGImageContent* content) {
  const auto write = [&] {
    // The reader's context is a plain pointer, so it gets a local copy in place of the caller's
    // const struct. The copy outlives its use, as WriteContent fetches all rows before it returns.
    ZQJPEGImageContent picture = *content;
    // Captures nothing, so that it converts to a C function pointer. Each request advances from
    // the top of the picture, not from the last request, so repeated rows come out the same.
    const auto getRows = [](void* context, ZQJPEGRect area, ZQJPEGImageContent* rows) {
      *rows = Advanced(*static_cast<const ZQJPEGImageContent*>(context), area.top);
      return true;
    };
    encoder->WriteContent(*header, {.context = &picture, .getRows = getRows});
  };
  return CallChecked(write, encoder, header, content);
}

ZQJPEGError ZQJPEGEncoderWriteTiledContent(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header,
                                           const ZQJPEGTiledContentReader* reader) {
  return CallChecked([&] { encoder->WriteContent(*header, *reader); }, encoder, header, reader);
}

ZQJPEGError ZQJPEGEncoderWriteNextTileContent(ZQJPEGEncoder* encoder, const ZQJPEGRect* area,
                                              const ZQJPEGImageContent* content) {
  return CallChecked([&] { encoder->WriteNextTileContent(*area, *content); }, encoder, area, content);
}

// For a preview, call this with the coming strip, then set the target, then write that strip; once
// written, the strip is no longer the next one and is refused.
ZQJPEGError ZQJPEGEncoderGetNextPreviewTileInfo(ZQJPEGEncoder* encoder, const ZQJPEGRect* strip,
                                                ZQJPEGRect* previewArea) {
  return CallChecked([&] { *previewArea = encoder->GetNextPreviewTileInfo(*strip); }, encoder, strip, previewArea);
}

ZQJPEGError ZQJPEGEncoderSetNextPreviewTileContent(ZQJPEGEncoder* encoder, const ZQJPEGImageContent* target) {
  return CallChecked([&] { encoder->SetNextPreviewTileContent(*target); }, encoder, target);
}

ZQJPEGError ZQJPEGEncoderSetTask(ZQJPEGEncoder* encoder, uint32_t task) {
  return CallChecked([&] { encoder->SetTask(task); }, encoder);
}

ZQJPEGError ZQJPEGEncoderGetLocalControl(ZQJPEGEncoder* encoder, ZQJPEGEncoderLocalControl* control) {
  return CallChecked([&] { *control = encoder->GetLocalControl(); }, encoder, control);
}

// Replaces the whole control, so read the current one first to change a single setting.
ZQJPEGError ZQJPEGEncoderSetLocalControl(ZQJPEGEncoder* encoder, const ZQJPEGEncoderLocalControl* control) {
  return CallChecked([&] { encoder->SetLocalControl(*control); }, encoder, control);
}

// Gives 0, without an error, until a task without Write has been set.
ZQJPEGError ZQJPEGEncoderGetJPEGSizeEstimate(ZQJPEGEncoder* encoder, int32_t* size) {
  return CallChecked([&] { *size = encoder->GetJPEGSizeEstimate(); }, encoder, size);
}

void ZQJPEGEncoderRelease(ZQJPEGEncoder* encoder) { delete encoder; }
