/*
 * Decides whether an opcode is to run and carries it out over an image in tiles. Apply wraps the
 * opcode in a task, which asks for the buffer's pixel type when it is built, calls Prepare from
 * Start and then hands over the tiles through ProcessArea. Filter opcodes read one image and write
 * another, which takes its place at the end; in-place opcodes change the image itself. Opcodes of
 * unknown kind keep their data, so that it can be written out again.
 */
#include "negative/opcodes/opcode.h"

#include <utility>
#include <vector>

#include "foundation/host/filter_task.h"
#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/read_block.h"

namespace {

class dng_filter_opcode_task final : public dng_filter_task {
 public:
  dng_filter_opcode_task(dng_filter_opcode& opcode, dng_negative& negative, const dng_image& src, dng_image& dst)
      : dng_filter_task("dng_filter_opcode_task", src, dst), fOpcode(opcode), fNegative(negative) {
    fSrcPixelType = fDstPixelType = opcode.BufferPixelType(src.GetPixelType());
    fSrcRepeat = opcode.SrcRepeat();
  }

  dng_rect SrcArea(const dng_rect& dstArea) override { return fOpcode.SrcArea(dstArea, fDstImage.Bounds()); }
  dng_point SrcTileSize(dng_point dstTileSize) override { return fOpcode.SrcTileSize(dstTileSize, fDstImage.Bounds()); }

  void Start(uint32_t threads, dng_point tileSize, dng_memory_allocator& allocator,
             dng_abort_sniffer* sniffer) override {
    dng_filter_task::Start(threads, tileSize, allocator, sniffer);
    // Prepare gets the thread count and tile size here, so an opcode can set up its memory before
    // the first tile.
    fOpcode.Prepare(fNegative, {threads, tileSize, fDstImage.Bounds(), fDstImage.Planes(), fDstPixelType, allocator});
  }

  void ProcessArea(uint32_t thread, dng_pixel_buffer& src, dng_pixel_buffer& dst) override {
    fOpcode.ProcessArea(fNegative, thread, src, dst, dst.Area(), fDstImage.Bounds());
  }

 private:
  dng_filter_opcode& fOpcode;
  dng_negative& fNegative;
};

class dng_inplace_opcode_task final : public dng_area_task {
 public:
  dng_inplace_opcode_task(dng_inplace_opcode& opcode, dng_negative& negative, dng_image& image)
      : dng_area_task("dng_inplace_opcode_task"),
        fOpcode(opcode),
        fNegative(negative),
        fImage(image),
        fPixelType(opcode.BufferPixelType(image.GetPixelType())) {}

  void Start(uint32_t threads, dng_point tileSize, dng_memory_allocator& allocator, dng_abort_sniffer*) override {
    // One block per thread, big enough for a full tile, lets threads work without sharing buffers.
    // The padding must match the layout that Process gives its buffer.
    const uint32_t bytes = ComputeBufferSize(fPixelType, tileSize, fImage.Planes(), RowPadding::kTo32Bytes);
    fBlocks.resize(threads);
    for (auto& block : fBlocks) block = allocator.Allocate(bytes);
    fOpcode.Prepare(fNegative, {threads, tileSize, fImage.Bounds(), fImage.Planes(), fPixelType, allocator});
  }

  void Process(uint32_t thread, const dng_rect& tile, dng_abort_sniffer*) override {
    dng_pixel_buffer buffer(tile, 0, fImage.Planes(), fPixelType, PlanarConfiguration::kRowInterleavedPadded,
                            fBlocks[thread]->Buffer());
    fImage.Get(buffer);
    fOpcode.ProcessArea(fNegative, thread, buffer, tile, fImage.Bounds());
    fImage.Put(buffer);
  }

 private:
  dng_inplace_opcode& fOpcode;
  dng_negative& fNegative;
  dng_image& fImage;
  PixelType fPixelType;
  std::vector<std::unique_ptr<dng_memory_block>> fBlocks;
};

}  // namespace

// Leaves the stream at the data size, which the constructors of derived classes read themselves.
dng_opcode::dng_opcode(uint32_t id, dng_stream& stream)
    : fID(id), fMinVersion(stream.Get_uint32()), fFlags(stream.Get_uint32()), fWasReadFromStream(true) {}

void dng_opcode::PutData(dng_stream& stream) const { stream.Put_uint32(0); }

bool dng_opcode::AboutToApply(dng_host& host, dng_negative& negative) const {
  if (SkipIfPreview() && host.ForPreview()) {
    negative.SetIsPreview(true);
    return false;
  }
  // The version counts only for opcodes from a stream, not for those made in the program. One that
  // is too new is skipped if optional, and otherwise an error.
  if (fMinVersion > kDNGVersionCurrent && fWasReadFromStream) {
    RequireFormat(Optional(), "A required opcode is too new");
    return false;
  }
  RequireFormat(IsValidForNegative(negative), "An opcode does not suit the negative");
  return !IsNOP();
}

void dng_filter_opcode::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  const dng_rect modified = ModifiedBounds(image->Bounds());
  if (modified.IsEmpty()) return;

  // If the whole image is modified, every pixel gets written and no copy is needed. Otherwise the
  // clone supplies the pixels outside the modified area. The source stays unchanged throughout, so
  // tiles can read neighbours that other tiles have already repaired in the result.
  auto result = modified == image->Bounds() ? MakeImageLike(host, *image) : image->Clone();
  dng_filter_opcode_task task(*this, negative, *image, *result);
  host.PerformAreaTask(task, modified);
  image = std::move(result);
}

void dng_inplace_opcode::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  const dng_rect modified = ModifiedBounds(image->Bounds());
  if (modified.IsEmpty()) return;

  // There is no second image, so an opcode of this kind gets only the tile's own pixels: those
  // around it may or may not have been changed yet.
  dng_inplace_opcode_task task(*this, negative, *image);
  host.PerformAreaTask(task, modified);
}

dng_opcode_Unknown::dng_opcode_Unknown(dng_host& host, uint32_t id, dng_stream& stream) : dng_opcode(id, stream) {
  // With a size of 0 there is no block, and PutData falls back on the base class, which writes
  // just that 0.
  if (const uint32_t size = stream.Get_uint32(); size > 0) fData = ReadBlock(host, stream, size);
}

void dng_opcode_Unknown::PutData(dng_stream& stream) const {
  if (!fData) return dng_opcode::PutData(stream);
  stream.Put_uint32(fData->LogicalSize());
  stream.Put(fData->Span());
}

void dng_opcode_Unknown::Apply(dng_host&, dng_negative&, std::unique_ptr<dng_image>&) {
  RequireFormat(Optional(), "A required opcode is unknown");
}
