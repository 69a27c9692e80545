#pragma once

// Running pipe stages in tests.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "render/pipe/options.h"
#include "render/pipe/pipe.h"
#include "support/images.h"

namespace test {

/// Appends the stages under test, between a source and a sink.
using Appender = std::function<void(zv_pipe&)>;

struct RunOptions {
  BufferType bufferType = BufferType::k32;
  /// That of the source image unless given.
  std::optional<dng_rect> area = std::nullopt;
  uint32_t threads = 2;
};

/// The planes of the last stage, exactly as it gave them.
Pixels RunStages(const dng_image& source, const Appender& append, const RunOptions& options = {});

/// What the stages make of a flat colour.
std::vector<float> RunOnColor(const std::vector<double>& color, const Appender& append,
                              BufferType bufferType = BufferType::k32);

/// Whether one thread with large tiles and eight with small, odd ones give the very same samples.
testing::AssertionResult SameForAnyTiling(const dng_image& source, const Appender& append, RunOptions options = {});

/// Sets the pipe options for a scope.
class ScopedPipeOptions {
 public:
  explicit ScopedPipeOptions(const zv_pipe_options& options) { SetPipeOptions(options); }
  ~ScopedPipeOptions() { SetPipeOptions(fSaved); }

 private:
  zv_pipe_options fSaved = PipeOptions();
};

}  // namespace test
