// Minolta's MRW files: big-endian blocks, each a four-byte name and a length, before the raw data. "PRD" gives the
// sizes, "WBG" the white balance and "TTW" is a TIFF file with the EXIF data.

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr uint32_t kBlockHeaderSize = 8;
constexpr uint32_t kMaxBlocks = 64;

constexpr uint32_t BlockName(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint8_t(name[3]);
}

void ParsePictureDimensions(dng_stream& block, zv_mrw_values& mrw) {
  mrw.fVersion = block.Get_uint32();
  block.Skip(4);
  mrw.fSensorHeight = block.Get_uint16();
  mrw.fSensorWidth = block.Get_uint16();
  mrw.fImageHeight = block.Get_uint16();
  mrw.fImageWidth = block.Get_uint16();
  mrw.fDataSize = block.Get_uint8();
  mrw.fPixelSize = block.Get_uint8();
  mrw.fStorageMethod = block.Get_uint8();
  block.Skip(3);
  mrw.fBayerPattern = block.Get_uint16();
}

void ParseWhiteBalance(dng_stream& block, zv_mrw_values& mrw) {
  block.Skip(4);
  for (uint16_t& gain : mrw.fWhiteBalance) gain = block.Get_uint16();
}

}  // namespace

bool ParseMinoltaBlocks(dng_host& host, dng_stream& stream, uint64_t start, zv_info& info) {
  const TempBigEndian order(stream);
  // The first header's length is that of all the blocks.
  dng_sub_stream blocksLength = stream.SubStream(start + 4, 4);
  const uint64_t dataOffset = start + uint64_t{blocksLength.Get_uint32()} + kBlockHeaderSize;
  RequireFormat(dataOffset <= stream.Length(), "Bad MRW header");
  // The blocks lie between the header and the raw data.
  dng_sub_stream blocks = stream.Window(start, dataOffset - start);
  zv_mrw_values& mrw = info.fMRW;
  mrw.fRawDataOffset = dataOffset;

  uint64_t at = start + kBlockHeaderSize;
  for (uint32_t i = 0; i < kMaxBlocks && at + kBlockHeaderSize <= dataOffset; ++i) {
    dng_sub_stream header = blocks.SubStream(at, kBlockHeaderSize);
    const uint32_t name = header.Get_uint32();
    const uint64_t length = header.Get_uint32();
    const uint64_t begin = at + kBlockHeaderSize;
    if (length > dataOffset - begin) return false;
    // A window, so that the positions that the TIFF reader records of the block are the file's.
    dng_sub_stream block = blocks.Window(begin, length);
    if (name == BlockName("\0PRD")) ParsePictureDimensions(block, mrw);
    if (name == BlockName("\0WBG")) ParseWhiteBalance(block, mrw);
    if (name == BlockName("\0TTW")) info.dng_info::Parse(host, block);
    at = begin + length;
  }
  return true;
}

void ParseMRW(dng_host& host, dng_stream& stream, zv_info& info) {
  stream.SetBigEndian(true);
  const bool whole = ParseMinoltaBlocks(host, stream, 0, info);
  if (!info.fExif) info.fExif = host.Make_dng_exif();
  if (!info.fShared) info.fShared = host.Make_dng_shared();
  info.fMagic = kMagicMinoltaMRW;
  info.fBigEndian = true;
  AssignCameraCode(*info.fExif, *info.fShared);
  // Damaged after what was read, which the reader may still do with.
  RequireFormat(whole, "A block of the MRW header runs past its end");
}
