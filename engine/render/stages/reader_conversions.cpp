/*
 * Brings palette, grey and Lab samples into the engine's 16-bit conventions. A palette lookup
 * turns one plane into three and so needs a separate destination, while the other conversions are
 * bit flips and masks done by one in-place stage. FixLabSigns differs in running a pipe of its own
 * over a whole image, at once.
 */
#include "render/stages/reader_conversions.h"

#include <algorithm>
#include <array>

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

constexpr uint16_t kAllBits = 0xFFFF;
constexpr uint16_t kHighByte = 0xFF00;

class zv_stage_ColorMap final : public zv_pipe_stage {
 public:
  // Not in place, because every output plane reads the indices in plane 0, which the first one
  // written would destroy.
  explicit zv_stage_ColorMap(std::span<const uint16_t, 768> palette)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kUnsigned, .fInPlace = false}) {
    std::copy(palette.begin(), palette.end(), fPalette.begin());
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (size_t plane = 0; plane < fPlanes; ++plane) {
      const auto look = [levels = &fPalette[plane * 256]](uint16_t index, uint16_t& level) {
        // Index 5 arrives as 257 x 5 = 1285, whose high byte is 5 again. For plane 1 that picks
        // palette entry 256 + 5 = 261.
        level = levels[index >> 8];
      };
      ForEachPixel(SizeOf(area), look, src.Unsigned(area)[0], dst.Unsigned(area)[plane]);
    }
  }

 private:
  std::array<uint16_t, 768> fPalette{};
};

/// Flips some bits of the samples in a run of planes, and then keeps some.
struct BitEdit {
  uint32_t fFirstPlane = 0;
  uint32_t fPlanes = 1;
  uint16_t fFlip = 0;
  uint16_t fKeep = kAllBits;
};

class zv_stage_edit_bits final : public zv_pipe_stage {
 public:
  zv_stage_edit_bits(uint32_t planes, const BitEdit& edit)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kUnsigned}), fEdit(edit) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // The run of planes must lie within the stage's planes; those outside it pass unchanged.
    MapSamples(buffer.Unsigned(area).At(0, 0, fEdit.fFirstPlane), SizeOf(area), fEdit.fPlanes,
               [edit = fEdit](uint16_t x) { return (x ^ edit.fFlip) & edit.fKeep; });
  }

 private:
  BitEdit fEdit;
};

// Leaves plane 0, the lightness, alone, and so too any planes after the second chroma plane.
constexpr BitEdit EditChroma(uint16_t flip, uint16_t keep) {
  return {.fFirstPlane = 1, .fPlanes = 2, .fFlip = flip, .fKeep = keep};
}

}  // namespace

void AppendStage_ColorMap(zv_pipe& pipe, std::span<const uint16_t, 768> palette) {
  pipe.Append<zv_stage_ColorMap>(palette);
}

// Neutral 128 arrives as 0x8080, and dropping the low byte leaves 0x8000 = 32768.
void AppendStage_Lab8toLab16(zv_pipe& pipe) { pipe.Append<zv_stage_edit_bits>(3, EditChroma(0, kHighByte)); }

// Flipping all bits turns x into 65535 - x.
void AppendStage_InvertGray(zv_pipe& pipe) { pipe.Append<zv_stage_edit_bits>(1, BitEdit{.fFlip = kAllBits}); }

void FixLabSigns(dng_host& host, std::unique_ptr<dng_image>& image) {
  RequireFormat(image->Planes() >= 3, "Lab needs three planes");
  std::unique_ptr<dng_image> widened;
  if (image->GetPixelType() == PixelType::kUint8) {
    // The new neutral, 0x8000, has no exact 8-bit form, since 128 would be read back as 0x8080.
    widened = host.Make_dng_image(image->Bounds(), image->Planes(), PixelType::kUint16);
  }

  zv_pipe pipe("FixLabSigns");
  AppendStage_GetImage(pipe, *image);
  // Flipping the sign bit adds 32768 to a two's complement value. An 8-bit -1 arrives as 0xFFFF,
  // becomes 0x7FFF and then, without its low byte, 0x7F00, which is 256 below neutral.
  pipe.Append<zv_stage_edit_bits>(image->Planes(), EditChroma(kSignBit16, widened ? kHighByte : kAllBits));
  AppendStage_PutImage(pipe, widened ? *widened : *image);
  pipe.PrepareAndRun(host, image->Bounds());
  // Only now may the old image go, since the pipe reads from it while it runs.
  if (widened) image = std::move(widened);
}
