// The engine's way to apply opcodes: those that work tile by tile share one pass over the image.

#include <algorithm>
#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "kernels/buffer/arithmetic.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/opcodes/radial_vignette.h"
#include "negative/opcodes/warp_opcodes.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

// Keeps the parsing and set-up of the base opcode and replaces only the inner loop, which goes to
// the arithmetic kernels.
class zv_opcode_MapPolynomial final : public dng_opcode_MapPolynomial {
 public:
  using dng_opcode_MapPolynomial::dng_opcode_MapPolynomial;

 private:
  void MapPlane(const PlaneWork& work, std::span<const float> coefficients) const override {
    gArithmeticKernels.MapPolynomial32(work.fBuffer.Stack<float>(work.fArea.t, work.fArea.l, work.fPlane)[0],
                                       SizeOf(work.fArea), AreaSpec().Pitch(), coefficients, work.fBlackLevel);
  }
};

dng_point Smaller(dng_point a, dng_point b) { return {std::min(a.v, b.v), std::min(a.h, b.h)}; }

// Float also yields kNone here; the stage declares its support for that separately, through
// fSupports32.
Samples16 FormOf(PixelType type) {
  if (type == PixelType::kUint16) return Samples16::kUnsigned;
  return type == PixelType::kInt16 ? Samples16::kSigned : Samples16::kNone;
}

// Wraps an opcode as a pipe stage that offers just the one buffer form the opcode asked for. The
// opcode and negative are held by reference, so both must outlive the pipe.
template <class Opcode>
class zv_opcode_stage : public zv_pipe_stage {
 public:
  zv_opcode_stage(Opcode& opcode, dng_negative& negative, const dng_image& image, PixelType bufferType)
      : zv_pipe_stage({.fPlanes = image.Planes(),
                       .fSupports16 = FormOf(bufferType),
                       .fSupports32 = bufferType == PixelType::kFloat,
                       .fInPlace = std::is_same_v<Opcode, dng_inplace_opcode>}),
        fOpcode(opcode),
        fNegative(negative),
        fBufferType(bufferType),
        fImageBounds(image.Bounds()),
        fModifiedBounds(opcode.ModifiedBounds(fImageBounds)) {}

  void Prepare(const zv_stage_setup& setup) override {
    // The opcode is called on areas clipped to fModifiedBounds, so it need not prepare for tiles
    // larger than that.
    fOpcode.Prepare(fNegative, {setup.fThreadCount, Smaller(setup.fTileSize, fModifiedBounds.Size()), fImageBounds,
                                fPlanes, fBufferType, setup.fAllocator});
  }

 protected:
  Opcode& fOpcode;
  dng_negative& fNegative;
  PixelType fBufferType;
  dng_rect fImageBounds;
  // Computed from fImageBounds, so it has to stay declared after it.
  dng_rect fModifiedBounds;
};

class zv_inplace_opcode_stage final : public zv_opcode_stage<dng_inplace_opcode> {
 public:
  using zv_opcode_stage::zv_opcode_stage;

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    Process(worker, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Process(worker, buffer, area);
  }

 private:
  void Process(zv_pipe_worker& worker, dng_pixel_buffer& buffer, const dng_rect& area) {
    // Pixels outside the opcode's bounds stay as they are in the buffer, which lets opcodes with
    // different bounds share one run.
    const dng_rect modified = area & fModifiedBounds;
    if (modified.NotEmpty()) fOpcode.ProcessArea(fNegative, worker.Index(), buffer, modified, fImageBounds);
  }
};

class zv_filter_opcode_stage final : public zv_opcode_stage<dng_filter_opcode> {
 public:
  using zv_opcode_stage::zv_opcode_stage;

  // The source covers the output area itself, because unmodified pixels are copied from it, joined
  // with what the opcode reads around the modified part.
  dng_rect SrcArea(const dng_rect& dstArea) const override {
    dng_rect area = dstArea & fImageBounds;
    Require(area.NotEmpty(), "dstArea does not overlap fImageBounds");
    if (const dng_rect modified = area & fModifiedBounds; modified.NotEmpty()) {
      area = area | fOpcode.SrcArea(modified, fImageBounds);
    }
    // The edge can be repeated only from a whole cell.
    if (area.t < fImageBounds.t) area.b = std::max(area.b, fImageBounds.t + fRepeat.v);
    // With the image starting at column 0 and a repeat of 2, an area over columns -1 to 1 is
    // widened to end at 2, so that a full cell is there to repeat.
    if (area.l < fImageBounds.l) area.r = std::max(area.r, fImageBounds.l + fRepeat.h);
    if (area.b > fImageBounds.b) area.t = std::min(area.t, fImageBounds.b - fRepeat.v);
    if (area.r > fImageBounds.r) area.l = std::min(area.l, fImageBounds.r - fRepeat.h);
    return area;
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override { return SrcArea(srcArea); }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    const dng_point modified = Smaller(dstTileSize, fModifiedBounds.Size());
    // The margins are measured on the largest area the opcode will see and then added to the whole
    // tile. For a tile of 256 where the opcode wants 260 and the repeat is 2, the result is 256 +
    // 4 + 2 - 1 = 261; the last part allows for widening to a whole cell.
    const dng_point margins = fOpcode.SrcTileSize(modified, fImageBounds) - modified;
    return Smaller(dstTileSize, fImageBounds.Size()) + margins + fRepeat - dng_point(1, 1);
  }

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    Process(worker, src, dst);
  }
  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    Process(worker, src, dst);
  }

 private:
  void Process(zv_pipe_worker& worker, dng_pixel_buffer& src, dng_pixel_buffer& dst) {
    const dng_rect inside = dst.Area() & fImageBounds;
    const dng_rect modified = inside & fModifiedBounds;
    // Has to come before ProcessArea, which may read beyond the image's edge and finds the
    // repeated cells there.
    src.RepeatSubArea(src.Area() & fImageBounds, fRepeat.v, fRepeat.h);
    // Beyond the image, earlier and later stages only need something defined.
    if (inside != dst.Area()) dst.SetZero(dst.Area(), 0, fPlanes);
    // Copies everything inside the image, and the opcode then overwrites its own part. The copy is
    // skipped when the opcode covers all of it.
    if (modified != inside) dst.CopyArea(src, inside, 0, fPlanes);
    if (modified.NotEmpty()) fOpcode.ProcessArea(fNegative, worker.Index(), src, dst, modified, fImageBounds);
  }

  // Initialised after the base class, whose fOpcode and fImageBounds it uses. The limit keeps the
  // cell within an image smaller than the repeat.
  dng_point fRepeat = Smaller(fOpcode.SrcRepeat(), fImageBounds.Size());
};

/// Gathers opcodes into a pipe until one comes that needs the whole image.
class OpcodeBatch {
 public:
  OpcodeBatch(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image)
      : fHost(host), fNegative(negative), fImage(image) {}

  void Apply(dng_opcode& opcode) {
    // A failed cast gives null, which TryAppend turns down. An opcode of either kind whose buffer
    // type the pipe cannot supply also falls through to the whole-image path.
    if (TryAppend<zv_inplace_opcode_stage>(dynamic_cast<dng_inplace_opcode*>(&opcode))) return;
    if (TryAppend<zv_filter_opcode_stage>(dynamic_cast<dng_filter_opcode*>(&opcode))) return;
    // The gathered opcodes come earlier in the list, so their results must be in the image before
    // this one reads it.
    Flush();
    opcode.Apply(fHost, fNegative, fImage);
  }

  void Flush() {
    if (!fPipe) return;
    std::unique_ptr<dng_image> result;
    // A batch of in-place stages writes back to the image it reads. A filter needs neighbours that
    // may already have been overwritten, so it gets a second image: a new one if the run covers
    // everything, otherwise a clone, which keeps the pixels outside fArea.
    if (!fAllInPlace) result = fArea == fImage->Bounds() ? MakeImageLike(fHost, *fImage) : fImage->Clone();
    AppendStage_PutImage(*fPipe, result ? *result : *fImage, Dither::kOff);
    fPipe->PrepareAndRun(fHost, fArea, PipeBufferType(*fImage));

    // The pipe was built to read the old image, so it is destroyed before that image is replaced.
    fPipe.reset();
    fArea = {};
    fAllInPlace = true;
    if (result) fImage = std::move(result);
  }

 private:
  /// A pipe scales other integers to 16 bits, where an opcode wants their code values.
  bool PipeCanSupply(PixelType bufferType) const {
    // An 8-bit image, for example, is refused for an opcode that wants 16-bit integers, because
    // its codes would arrive rescaled.
    const bool keepsCodes = fImage->PixelSize() == sizeof(uint16_t) || fImage->GetPixelType() == PixelType::kFloat;
    return bufferType == PixelType::kFloat || (FormOf(bufferType) != Samples16::kNone && keepsCodes);
  }

  template <class Stage>
  bool TryAppend(auto* opcode) {
    if (!opcode) return false;
    const PixelType bufferType = opcode->BufferPixelType(fImage->GetPixelType());
    if (!PipeCanSupply(bufferType)) return false;

    // Leaves the last slot for the put stage that Flush appends. After a flush, the next line
    // starts a new pipe on the updated image.
    if (fPipe && fPipe->StageCount() + 1 == zv_pipe::kMaxStages) Flush();
    if (!fPipe) AppendStage_GetImage(fPipe.emplace("zv_apply_opcode_list"), *fImage);
    // A single stage that is not in place makes the whole batch need a second image.
    fAllInPlace &= fPipe->Append<Stage>(*opcode, fNegative, *fImage, bufferType).fInPlace;
    // The run covers the union: bounds of rows 0 to 100 and 50 to 200 give 0 to 200, and each
    // stage limits itself to its own part.
    fArea = fArea | opcode->ModifiedBounds(fImage->Bounds());
    return true;
  }

  dng_host& fHost;
  dng_negative& fNegative;
  std::unique_ptr<dng_image>& fImage;
  std::optional<zv_pipe> fPipe;
  dng_rect fArea;
  bool fAllInPlace = true;
};

}  // namespace

// Substitutes the engine's own versions of three opcodes and leaves every other ID to the base
// class.
std::unique_ptr<dng_opcode> zv_host::Make_dng_opcode(uint32_t opcodeID, dng_stream& stream) {
  if (opcodeID == kOpcodeWarpRectilinear) return MakeEngineWarpRectilinear(stream);
  if (opcodeID == kOpcodeMapPolynomial) return std::make_unique<zv_opcode_MapPolynomial>(stream);
  if (opcodeID == kOpcodeFixVignetteRadial) return std::make_unique<zv_opcode_FixVignetteRadial>(stream);
  return dng_host::Make_dng_opcode(opcodeID, stream);
}

void zv_host::ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  OpcodeBatch batch(*this, negative, image);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (list.Entry(i).AboutToApply(*this, negative)) batch.Apply(list.Entry(i));
  }
  // Opcodes gathered since the last flush have not run yet; without this call their changes would
  // be lost.
  batch.Flush();
}
