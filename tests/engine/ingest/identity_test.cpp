// The identity under which the caches keep what they make of a picture.

#include <gtest/gtest.h>

#include "engine/ingest/pictures.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/fingerprint_cache.h"
#include "foundation/streams/stream.h"
#include "ingest/export/engine_image_writer.h"
#include "ingest/read_negative.h"
#include "support/dng_files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

std::unique_ptr<zv_negative> ReadWith(zv_host& host, std::span<const uint8_t> file) {
  dng_stream stream(file);
  return ReadNegative(host, stream);
}

/// A DNG, which names its raw data itself, and a JPEG, whose content is sampled.
std::vector<std::pair<std::string, Bytes>> Files() {
  return {{"picture.dng", MakeTestDNG(MakeScene(120, 80))}, {"picture.jpg", JudgeEncodeJPEG(MakeScene(120, 80))}};
}

TEST(PictureIdentity, IsTheSameForOneFileHoweverItIsOpened) {
  zv_fingerprint_cache::Initialize();
  const TemporaryFolder folder;
  for (const auto& [name, bytes] : Files()) {
    const std::string path = folder / name;
    WriteFile(path, bytes);
    const dng_fingerprint id = Open(bytes)->UniqueID();
    EXPECT_TRUE(id.IsValid()) << name;
    EXPECT_EQ(OpenNegative(path)->UniqueID(), id) << name;
    // A host that knows the file digests it, the second time from what the process remembers of it.
    for (int time = 0; time < 2; ++time) {
      zv_host known;
      known.SetFile(path.c_str());
      EXPECT_EQ(ReadNegative(known, *zv_file(path).Open())->UniqueID(), id) << name;
    }
  }
}

TEST(PictureIdentity, IsAnotherForAnythingThatChangesThePixels) {
  for (const auto& [name, bytes] : Files()) {
    const dng_fingerprint id = Open(bytes)->UniqueID();
    zv_host proxy;
    proxy.fProxySize = 60;
    const dng_fingerprint proxyID = ReadWith(proxy, bytes)->UniqueID();
    EXPECT_NE(proxyID, id) << name;
    EXPECT_EQ(ReadWith(proxy, bytes)->UniqueID(), proxyID) << name;
  }
  EXPECT_NE(Open(MakeTestDNG(MakeScene(120, 80)))->UniqueID(), Open(MakeTestDNG(MakeScene(121, 80)))->UniqueID());
  EXPECT_NE(Open(JudgeEncodeJPEG(MakeScene(120, 80)))->UniqueID(),
            Open(JudgeEncodeJPEG(MakeScene(120, 80), {.quality = 80}))->UniqueID());

  // A negative made in memory has an identity of its own, and a new one once its raw data change.
  const auto made = MakeTestNegative(MakeScene(120, 80));
  const dng_fingerprint madeID = made->UniqueID();
  EXPECT_NE(MakeTestNegative(MakeScene(120, 80))->UniqueID(), madeID);
  zv_host host;
  zv_image_writer writer;
  made->ConvertToProxy(host, writer, 60, 0);
  EXPECT_NE(made->UniqueID(), madeID);
}

TEST(PictureIdentity, OfADamagedFileIsNeverThatOfTheWholeOne) {
  zv_host host;
  const Bytes whole = DNGOf(*Photograph(host, {80, 120}, Flat({0.3, 0.5, 0.4})), {.fUncompressed = true});
  Bytes damaged = whole;
  // Within the raw data, which fill most of the file; the file still names the raw data of the whole one.
  damaged[damaged.size() / 2] ^= 0x40;
  const auto read = Open(damaged);
  ASSERT_TRUE(read->IsDamaged());
  EXPECT_NE(read->UniqueID(), Open(whole)->UniqueID());
  EXPECT_NE(read->UniqueID(), Open(damaged)->UniqueID());
}

}  // namespace
}  // namespace test
