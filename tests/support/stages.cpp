/*
 * Puts the stages under test between one that reads the source and one that writes a float image,
 * then returns that image's samples. The colour and tiling checks both go through this same run,
 * the first with a one-pixel image.
 */
#include "support/stages.h"

#include "foundation/host/engine_host.h"
#include "render/pipe/image_stages.h"

namespace test {

Pixels RunStages(const dng_image& source, const Appender& append, const RunOptions& options) {
  zv_host host;
  host.SetThreadCount(options.threads);
  zv_pipe pipe("Test");
  AppendStage_GetImage(pipe, source);
  append(pipe);

  const dng_rect area = options.area.value_or(source.Bounds());
  // Must come before the sink is appended: the plane count is that of the last stage under test,
  // which may differ from the source's.
  const auto result = host.Make_dng_image(area, pipe.LastStage()->fPlanes, PixelType::kFloat);
  AppendStage_PutImage(pipe, *result);
  pipe.PrepareAndRun(host, area, options.bufferType);
  return Pixels(*result);
}

std::vector<float> RunOnColor(const std::vector<double>& color, const Appender& append, BufferType bufferType) {
  const auto source = ImageOf({0, 0, 1, 1}, static_cast<uint32_t>(color.size()), PixelType::kFloat, Flat(color));
  return RunStages(*source, append, {.bufferType = bufferType}).samples;
}

testing::AssertionResult SameForAnyTiling(const dng_image& source, const Appender& append, RunOptions options) {
  options.threads = 1;
  const Pixels plain = RunStages(source, append, options);

  // Lives until the function returns, so only the second run sees blocks of 37 by 53.
  const ScopedPipeOptions smallTiles({.fBlockSize = {37, 53}});
  options.threads = 8;
  const double difference = MaxDifference(RunStages(source, append, options), plain);
  if (difference == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "Samples differ by up to " << difference;
}

}  // namespace test
