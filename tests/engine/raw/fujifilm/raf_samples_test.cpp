#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "support/files.h"
#include "support/raises.h"

namespace {

/// Its raw data were taken out, leaving 22 bytes: a file of a camera that the engine reads, damaged.
TEST(FujifilmSamples, AStrippedFileNamesItsCameraAndIsDamaged) {
  SKIP_WITHOUT_SAMPLES();
  const auto bytes = test::ReadFile(test::Sample("raw/fujifilm-s5pro-stripped.raf"));
  zv_host host;
  dng_stream stream(bytes);
  EXPECT_RAISES(kErrorBadFormat, ReadNegative(host, stream));
  EXPECT_EQ(host.fCameraName, "Fujifilm FinePix S5Pro");
}

}  // namespace
