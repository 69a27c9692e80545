/*
 * Renders a rectilinear warp through a pipe of three stages, which read the image, warp it
 * radially and write a new image of the same bounds, planes and pixel type. Warps with a
 * tangential part go to the base class.
 */
#include "geometry/warp/rectilinear_warp_opcode.h"

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "geometry/warp/radial_warp_stage.h"
#include "render/pipe/image_io.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

zv_opcode_WarpRectilinear::~zv_opcode_WarpRectilinear() = default;

void zv_opcode_WarpRectilinear::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  if (!Params().IsTanNOPAll()) return dng_opcode_WarpRectilinear::Apply(host, negative, image);

  const dng_rect bounds = image->Bounds();
  auto warped = host.Make_dng_image(bounds, image->Planes(), image->GetPixelType());
  zv_pipe pipe("zv_opcode_WarpRectilinear");
  AppendStage_GetImage(pipe, *image);
  AppendStage_RadialWarp(pipe, host, bounds, image->Planes(), negative, Params());
  AppendStage_PutImage(pipe, *warped, Dither::kOff);
  pipe.PrepareAndRun(host, bounds, PipeBufferType(*image));
  // The old image is given up only after the run, because the pipe reads from it until then.
  image = std::move(warped);
}

std::unique_ptr<dng_opcode> ReadEngineWarpRectilinear(dng_stream& stream) {
  return std::make_unique<zv_opcode_WarpRectilinear>(stream);
}
