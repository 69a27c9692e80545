#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <span>
#include <string_view>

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
      if (result == Velmora::kLoadKindRefused) {
        EXPECT_NE(engine(&Editor::GetSnifferInfo), "") << path;
      }
    }
    if (result == Velmora::kLoadSucceeded) {
      EXPECT_GT(engine.View(kViewSide).image.pixels.size(), 0u) << path;
    }
    const test::Bytes bytes = test::ReadFile(path);
    test::BytesStream stream(bytes);
    EXPECT_EQ(engine(&Editor::LoadImageFromStream, stream), result) << path << " as a stream";
  }
}

/// The samples of a folder that the samples' list of sources calls sound: "whole", a judge decodes them, or djpeg
/// refuses them only for a kind of JPEG that it does not read.
std::vector<std::filesystem::path> SoundSamples(const std::filesystem::path& sources, std::string_view folder) {
  std::vector<std::filesystem::path> sound;
  std::ifstream list(sources);
  for (std::string line; std::getline(list, line);) {
    const size_t tab = line.find('\t');
    const std::string path = line.substr(0, tab);
    const std::string note = line.substr(line.rfind('\t') + 1);
    const bool isSound = std::ranges::any_of(std::array{"whole", "decodes it", "djpeg fails: Unsupported"},
                                             [&](const char* mark) { return note.find(mark) != std::string::npos; });
    if (tab != std::string::npos && path.starts_with(folder) && isSound) sound.push_back(test::Sample(path));
  }
  return sound;
}

/// Opens each file by path and as a stream: it opens, or the editor says why it cannot.
void ExpectOpenedOrRefusedWithItsReason(const std::vector<std::filesystem::path>& files) {
  EXPECT_FALSE(files.empty());
  driver::Client engine;
  for (const auto& path : files) {
    const test::Bytes bytes = test::ReadFile(path);
    test::BytesStream stream(bytes);
    for (const int32_t result :
         {engine(&Editor::LoadImageFromPath, path.string()), engine(&Editor::LoadImageFromStream, stream)}) {
      EXPECT_TRUE(result == Velmora::kLoadSucceeded || result == Velmora::kLoadKindRefused) << path << ": " << result;
      if (result == Velmora::kLoadKindRefused) {
        EXPECT_NE(engine(&Editor::GetSnifferInfo), "") << path;
      }
    }
  }
}

/// A whole photograph is never taken for a damaged file: it opens, or the editor says why it cannot.
TEST(EverySample, WholeCameraRawOpensOrIsRefusedWithItsReason) {
  SKIP_WITHOUT_SAMPLES();
  const std::filesystem::path sources = test::Sample("SOURCES.tsv");
  if (!std::filesystem::exists(sources)) GTEST_SKIP() << "The samples have no list of their sources";
  ExpectOpenedOrRefusedWithItsReason(SoundSamples(sources, "raw/"));
}

/// Nor is a sound JPEG, of whatever coding.
TEST(EverySample, SoundJPEGOpensOrIsRefusedWithItsReason) {
  SKIP_WITHOUT_SAMPLES();
  const std::filesystem::path sources = test::Sample("SOURCES.tsv");
  if (!std::filesystem::exists(sources)) GTEST_SKIP() << "The samples have no list of their sources";
  ExpectOpenedOrRefusedWithItsReason(SoundSamples(sources, "jpeg/"));
}

}  // namespace
