#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>

#include "engine_driver/client.h"
#include "support/bytes_stream.h"
#include "support/files.h"

namespace {

using driver::Editor;

constexpr int32_t kViewSide = 256;

/// Folders whose every file is a picture of a kind that the editor opens.
const std::set<std::string> kOpened = {"dng", "kodak", "photos"};
/// Pictures of kinds that it recognises and refuses to edit.
const std::set<std::string> kRefusedKinds = {".heic", ".psd"};

/// Whatever a user may pick: the editor opens it and shows it, or says that it cannot, and goes on as before.
TEST(EverySample, OpensOrIsRefused) {
  SKIP_WITHOUT_SAMPLES();
  driver::Client engine;
  for (const auto& path : test::SamplesIn("")) {
    const std::string folder = std::filesystem::relative(path, test::Sample("")).begin()->string();
    const int32_t result = engine(&Editor::LoadImageFromPath, path.string());
    if (kRefusedKinds.contains(path.extension().string())) {
      EXPECT_EQ(result, Velmora::kLoadKindRefused) << path;
    } else if (kOpened.contains(folder)) {
      EXPECT_EQ(result, Velmora::kLoadSucceeded) << path;
    } else {
      // Refused while the engine reads no such camera, coding or depth, and says which; a file cut short or stripped
      // of its pixels fails to open.
      EXPECT_TRUE(result == Velmora::kLoadSucceeded || result == Velmora::kLoadKindRefused ||
                  result == Velmora::kLoadFailed)
          << path << ": " << result;
      if (result == Velmora::kLoadKindRefused) EXPECT_NE(engine(&Editor::GetSnifferInfo), "") << path;
    }
    if (result == Velmora::kLoadSucceeded) {
      EXPECT_GT(engine.View(kViewSide).image.pixels.size(), 0u) << path;
    }
    const test::Bytes bytes = test::ReadFile(path);
    test::BytesStream stream(bytes);
    EXPECT_EQ(engine(&Editor::LoadImageFromStream, stream), result) << path << " as a stream";
  }
}

}  // namespace
