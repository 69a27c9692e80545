/*
 * Tests the options reader on small files written for each case, and then the way options reach a
 * started engine. Options come from text files and from -D defines, and a define wins over a file.
 * The fixture reads files in a temporary folder and touches no engine. The EngineOptions tests
 * start the real engine, which happens once in a process, so they skip themselves if it is already
 * running.
 */
#include "api/client/options.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "api/client/client.h"

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/platform/log.h"
#include "foundation/platform/switches.h"
#include "foundation/streams/memory_stream.h"
#include "jpeg/codec.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/temporary_folder.h"
#include "velmora/editor_layer.h"

namespace {

class Options : public testing::Test {
 protected:
  // Init takes the folder and the defines, and Refresh follows it before any key is looked up. The
  // result tells whether Init found a file.
  bool Load(std::string_view content, std::vector<std::string> defines = {}) {
    test::WriteFile(folder / "fqoptions.txt", content);
    const bool found = options.Init(zv_directory(folder.Path().string()), "Test", defines);
    options.Refresh();
    return found;
  }

  test::TemporaryFolder folder;
  fq_options options;
};

TEST_F(Options, ReadsNumbersTextsAndBlocks) {
  // Mixes the three kinds of line ending and closes blocks with fi, end and endif alike. The name
  // "Test" given to Init makes qTest true, while qShip stays false; a block inside a skipped one
  // is skipped with it.
  Load(
      "  # note\r\nhex 0x400\rcut 12abc\n\ntext \"a b\nif qTest\n on 1\n if !qShip\n  off 1\n fi\nend\n"
      "if nothing\n if qShip\n  nested 1\n endif\nendif\noverridden 1",
      {"-Doverridden=7 ignored", "-Dword=x1", "-Dbare"});
  EXPECT_EQ(options.GetInt("hex"), 1024);
  // A number ends at the first character that does not belong to it, so 12abc reads as 12.
  EXPECT_EQ(options.GetInt("cut"), 12);
  EXPECT_EQ(options.Find("text"), fq_options::Value("a b"));
  EXPECT_TRUE(options.GetBool("on"));
  EXPECT_EQ(options.GetInt("overridden"), 7);
  EXPECT_EQ(options.Find("word"), fq_options::Value("x1"));
  for (const char* key : {"off", "nested", "bare"}) EXPECT_FALSE(options.Has(key)) << key;
}

TEST_F(Options, NamesTheLineOfABlockThatDoesNotPairUp) {
  using testing::EndsWith, testing::ThrowsMessage;
  EXPECT_THAT(
      [&] { Load("a 1\r\n\r\nendif"); },
      ThrowsMessage<dng_exception>(EndsWith("badly formatted options file,  unmatched endif/end/fi at line 3")));
  EXPECT_THAT([&] { Load("\nif 1\nif 1\nfi"); },
              ThrowsMessage<dng_exception>(EndsWith("badly formatted options file, unterminated if block at line 2")));
}

TEST_F(Options, TakesThreeFilesInOrderAndNoticesAChange) {
  EXPECT_FALSE(options.Init(zv_directory(folder.Path().string()), "Test"));
  for (const std::string name : {"1", "2", "3"})
    test::WriteFile(folder / ("FQOPTIONS_" + name + ".TXT"), "key " + name);
  ASSERT_TRUE(Load("key 4"));
  // All four files set the key, and the last of the numbered ones wins over fqoptions.txt.
  EXPECT_EQ(options.GetInt("key"), 3);

  const int32_t generation = options.Generation();
  options.Refresh();
  EXPECT_EQ(options.Generation(), generation);

  const auto path = folder / "FQOPTIONS_3.TXT";
  test::WriteFile(path, "key 5");
  // The new text is as long as the old, and both writes may fall within one tick of the file
  // system's clock, so the time is moved on to make the change visible.
  last_write_time(path, last_write_time(path) + std::chrono::seconds(2));
  options.Refresh();
  EXPECT_EQ(options.GetInt("key"), 5);
}

TEST_F(Options, ShowsTheKeysReadAfterShowLoadingOptions) {
  std::vector<std::string> lines;
  SetLogCallback([&](std::string_view text) { lines.emplace_back(text); });
  Load("showLoadingOptions 0\nnumber 1\n", {"-Ddefined=3"});
  EXPECT_THAT(lines, testing::IsEmpty()) << "turned off in so many words";
  // The key before the switch is not shown, and the define comes after the file's keys.
  Load("before 1\nshowLoadingOptions 1\nnumber 0x10\ntext \"a b\"\n", {"-Ddefined=3"});
  // The callback refers to the local lines, so it must be gone before they are.
  SetLogCallback(nullptr);
  EXPECT_THAT(lines, testing::ElementsAre("Option number: 16\n", "Option text: \"a b\"\n", "Option defined: 3\n"));
}

/// Starts the engine as the application does, with the defines given as the environment gives them.
void StartEngine(const char* defines) {
  // Set for the start alone and removed afterwards, so that nothing later in this process inherits
  // the defines.
  setenv(Velmora::kEngineOptionsVariable, defines, 1);
  std::shared_ptr<Velmora::IActivationFactory> factory;
  ASSERT_EQ(Velmora::DllGetActivationFactory(Velmora::kEditorLayerClassName, factory), Velmora::Result::kOk);
  std::shared_ptr<Velmora::IKvoWinEditorLayer> layer;
  ASSERT_EQ(factory->ActivateInstance(layer), Velmora::Result::kOk);
  unsetenv(Velmora::kEngineOptionsVariable);
}

TEST(EngineOptions, FromTheEnvironmentHoldOverTheFilesFromTheStart) {
  if (GetEngineConfig()) GTEST_SKIP() << "An earlier test of this run has started the engine";
  // A failed ASSERT inside StartEngine returns from that function alone; this wrapper ends the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(StartEngine(" -DjpegReadBufferSize=128\t-DunreadKey=x7  "));

  EXPECT_EQ(ClientOptions().GetInt("jpegReadBufferSize"), 128);
  EXPECT_EQ(ClientOptions().Find("unreadKey"), fq_options::Value("x7"));
  EXPECT_TRUE(ClientOptions().GetBool("useVector")) << "The file's own keys stay";
  EXPECT_EQ(ClientOptions().GetInt("fastRead"), 1) << "The shipped file has the JPEG decoder read ahead";
}

TEST(EngineOptions, SwitchTheJPEGCodecAndTheCountOfDeliveredPicturesFromTheStart) {
  if (GetEngineConfig()) GTEST_SKIP() << "An earlier test of this run has started the engine";
  ASSERT_NO_FATAL_FAILURE(StartEngine("-DjpegUseClipping=1 -DfastRead=0 -DprintImageBufferAllocs=1"));
  EXPECT_TRUE(PrintImageBufferAllocsSwitch());

  const test::BytePicture picture = test::MakeScene(120, 90);
  const auto encode = [&] {
    dng_memory_stream stream;
    ZQJPEG::Encoder(stream, 8, 1).WriteContent(eZQJPEGColorSpaceRGB, picture.Buffer());
    return stream.AsVector();
  };
  const test::Bytes started = encode();

  // Without fastRead the decoder looks no more than two bytes past the start of the scan's data.
  const auto scan = std::ranges::search(started, std::array<uint8_t, 2>{0xFF, 0xDA});
  ASSERT_FALSE(scan.empty());
  // Adds the two bytes of the marker and the segment's big-endian length, which counts its own two
  // bytes. A marker at 600 with a length of 12 puts the data at 614.
  const size_t scanData = size_t(scan.begin() - started.begin()) + 2 + (scan.begin()[2] << 8 | scan.begin()[3]);
  dng_stream source(started);
  ZQJPEG::Decoder(source, 1).ReadHeader();
  EXPECT_LE(source.Position(), scanData + 2);

  // The encoder clipped to its dead zone.
  ZQJPEG::SetCodecSwitches({.clipsToDeadZone = true});
  EXPECT_TRUE(encode() == started);
  ZQJPEG::SetCodecSwitches({});
  // With the switches cleared the same picture must code differently, which shows that the
  // equality above came from clipping.
  EXPECT_FALSE(encode() == started);
}

}  // namespace
