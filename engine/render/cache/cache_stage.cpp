#include "render/cache/cache_stage.h"

#include "render/cache/cached_pipe.h"
#include "render/pipe/image_io.h"

namespace {

class zv_cache_stage final : public zv_pipe_stage {
 public:
  zv_cache_stage(std::unique_ptr<zv_pipe> inner, const zv_cache_image_spec& spec, const dng_fingerprint& fingerprint)
      : zv_pipe_stage({.fPlanes = spec.fPlanes}), fSource(std::move(inner), spec, fingerprint) {
    if (spec.fPixelType == PixelType::kFloat) {
      fSupports32 = true;
    } else {
      fSupports16 = Samples16::kEither;
    }
  }

  void Prepare(const zv_stage_setup& setup) override { fSource.Restrict(setup.fArea, setup.fThreadCount); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect&) override {
    Read(worker, buffer);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect&) override {
    Read(worker, buffer);
  }

 private:
  void Read(const zv_pipe_worker& worker, const zv_pipe_buffer& buffer) {
    const zv_use_stage_result_cache_tiles pin(fSource.Entry());
    fSource.ComputeCells(buffer.Area(), worker.Sniffer());
    ReadArea(fSource.Entry().Image(), buffer);
  }

  zv_cached_pipe fSource;
};

}  // namespace

void AppendStage_Cache(zv_pipe& pipe, std::unique_ptr<zv_pipe> inner, const zv_cache_image_spec& spec,
                       const dng_fingerprint& fingerprint) {
  // Stages that are worth caching have wide margins, which weigh less on large tiles.
  inner->SetMaxTileSide(zv_cache_stage_entry::kPieceSide);
  pipe.Append<zv_cache_stage>(std::move(inner), spec, fingerprint);
}
