#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_image;
class dng_stream;
class zv_host;
class zv_info;

namespace xlase {
struct XlaseHeader;
class IXlase;
}  // namespace xlase

/// Canon's CR3 files: the CRX-coded mosaic of the main image. Null for any other file.
std::unique_ptr<zv_negative> ReadCanonCR3(zv_host& host, dng_stream& stream, zv_info& info);

/// Decodes the CRX stream that `header` describes from `byteCount` bytes at `offset` into a 16-bit one-plane image of
/// the header's width and height.
std::unique_ptr<dng_image> DecodeXlaseImage(xlase::IXlase& codec, zv_host& host, dng_stream& stream,
                                            const xlase::XlaseHeader& header, uint64_t offset, uint64_t byteCount);
