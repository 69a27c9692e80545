// The identity under which the caches keep what they make of a picture.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "api/core/files.h"
#include "engine/ingest/pictures.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/file_digest.h"
#include "foundation/host/fingerprint_cache.h"
#include "foundation/host/whole_content.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/lens_profile_manager.h"
#include "ingest/export/engine_image_writer.h"
#include "ingest/read_negative.h"
#include "settings/retouch/retouch_params.h"
#include "stages/lens/auto_lateral_ca.h"
#include "support/bytes_stream.h"
#include "support/dng_files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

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

// Files larger than the 256 KiB that the sampled digest of their content reads, which differ only where it does not
// look.

/// Uncompressed, its pixels from offset 8 on, so that its first rows lie before the first block that the sampled digest
/// reads.
Bytes RGBTIFF(const BytePicture& picture) {
  TiffBuilder builder;
  const uint32_t offset = builder.Add(picture.samples);
  return builder.Finish(TiffDirectory()
                            .Set(kTagImageWidth, kTypeLong, {1.0 * picture.width})
                            .Set(kTagImageLength, kTypeLong, {1.0 * picture.height})
                            .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
                            .Set(kTagCompression, kTypeShort, {kCompressionNone})
                            .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
                            .Set(kTagStripOffsets, kTypeLong, {1.0 * offset})
                            .Set(kTagSamplesPerPixel, kTypeShort, {3})
                            .Set(kTagRowsPerStrip, kTypeLong, {1.0 * picture.height})
                            .Set(kTagStripByteCounts, kTypeLong, {1.0 * picture.samples.size()}));
}

constexpr uint32_t kTwinRows = 40;

/// 2.1 MB each: a scene, and the same with its top rows red.
std::array<Bytes, 2> TwinTIFFs() {
  BytePicture picture = MakeScene(1000, 700);
  const Bytes first = RGBTIFF(picture);
  for (uint32_t y = 0; y < kTwinRows; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = c == 0 ? 255 : 0;
    }
  }
  return {first, RGBTIFF(picture)};
}

/// 2.2 MB each, of one mosaic, which both name by one RawDataUniqueID; they differ in their black level alone.
std::array<Bytes, 2> TwinDNGs() {
  constexpr uint32_t kWidth = 1200, kHeight = 900;
  Bytes mosaic(size_t{2} * kWidth * kHeight);
  for (size_t i = 0; i < mosaic.size(); i += 2) {
    const auto pixel = static_cast<int32_t>(i / 2);
    StoreLittleEndian(&mosaic[i], static_cast<uint16_t>(2048 + 12000 * SmoothScene(pixel / kWidth, pixel % kWidth, 0)));
  }
  std::array<Bytes, 2> files;
  for (const uint32_t black : {0, 1024}) {
    TiffBuilder builder;
    const uint32_t offset = builder.Add(mosaic);
    files[black == 0 ? 0 : 1] = builder.Finish(MinimalDNG(kWidth, kHeight, offset)
                                                   .SetBytes(kTagRawDataUniqueID, kTypeByte, Bytes(16, 0x5A))
                                                   .Set(kTagBlackLevel, kTypeLong, {1.0 * black})
                                                   .Set(kTagWhiteLevel, kTypeLong, {16383}));
  }
  return files;
}

/// Clarity and the denoise keep what they make between renders, and a heal its spot, each under the picture's identity.
/// The spot and its source lie in the rows where the twin TIFFs differ.
zv_params Edited(const zv_negative& negative) {
  zv_params params = SettingsFor(negative, {{Setting::kClarity2012, 60}, {Setting::kLuminanceSmoothing, 30}});
  params.fView.SetRenderKind(RenderKind::kScreen);
  zv_retouch_area spot({0.03, 0.3}, 0.01, SpotType::kHeal, HealMethod::kGaussian);
  spot.fSource = {0.03, 0.7};
  spot.fSourceState = SpotSourceState::kSetExplicitly;
  params.fAdjust.fRetouch.AddArea(spot);
  return params;
}

/// Of a reduced level, which the spots and the kept results serve as they do the full one, in a quarter of the time.
Pixels RenderEdited(const zv_negative& negative) {
  const dng_rect crop = negative.DefaultCropArea();
  return Render(negative, Edited(negative), {.size = dng_point(crop.H() / 2, crop.W() / 2)});
}

/// What each file renders on its own: copies with bytes added at their ends, which no reader looks at, have the files'
/// pixels, and lengths that differ from each other's and the files', so that no two of them share an identity.
std::array<Pixels, 2> OwnRenders(const std::array<Bytes, 2>& files) {
  std::array<Pixels, 2> renders;
  for (size_t i = 0; i < 2; ++i) {
    Bytes copy = files[i];
    copy.resize(copy.size() + i + 1);
    renders[i] = RenderEdited(*Open(copy));
  }
  return renders;
}

/// Where the sampled digest cannot tell the two files apart.
void ExpectSampledAlike(const std::array<Bytes, 2>& files) {
  ASSERT_EQ(files[0].size(), files[1].size());
  dng_stream first(files[0]), second(files[1]);
  ASSERT_EQ(CalculateStreamDigest(first, true), CalculateStreamDigest(second, true));
}

/// Both open, each rendered in turn, so that each could find what the other's renders keep.
void ExpectEachRendersItsOwn(const std::array<Bytes, 2>& files) {
  const std::array own = OwnRenders(files);
  ASSERT_GT(MaxDifference(own[0], own[1]), 0.05);
  const std::array open = {Open(files[0]), Open(files[1])};
  EXPECT_NE(open[0]->UniqueID(), open[1]->UniqueID());
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(MaxDifference(RenderEdited(*open[i]), own[i]), 0) << round << " " << i;
  }
}

TEST(PictureIdentity, OfFilesThatDifferOnlyWhereTheSampledDigestDoesNotLookIsTheirOwn) {
  const std::array tiffs = TwinTIFFs();
  ExpectSampledAlike(tiffs);
  // Each healed and closed before the other opens: the spots outlive their pictures.
  const std::array own = OwnRenders(tiffs);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(MaxDifference(RenderEdited(*Open(tiffs[i])), own[i]), 0) << i;
  ExpectEachRendersItsOwn(tiffs);

  const std::array dngs = TwinDNGs();
  ExpectSampledAlike(dngs);
  ExpectEachRendersItsOwn(dngs);
}

TEST(PictureIdentity, OfAFileOverwrittenInPlaceIsThatOfItsNewContent) {
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  const std::array files = TwinTIFFs();
  const TemporaryFolder folder;
  const std::string path = folder / "picture.tif";
  WriteFile(path, files[0]);
  zv_host host;
  const auto before = OpenNegative(path);
  RenderEdited(*before);
  ASSERT_TRUE(MakeAutoLateralCAWarp(host, *before));
  // A warp that no measurement gives stands in for the measured one, so that only the cache can hand it out.
  zv_auto_lateral_ca_warp::Measurement marked;
  marked.fRows = marked.fCols = 1;
  marked.fTiles = {{0, 0, 1, 1}};
  marked.fShiftsH[0] = {0.25f};
  const zv_auto_lateral_ca_warp marker(1, 3, marked);
  zv_lens_profile_manager::Get().AddAutoCAWarp(zv_auto_ca_key(before->UniqueID()), marker);

  WriteFile(path, files[1]);
  const auto after = OpenNegative(path);
  EXPECT_EQ(MaxDifference(RenderEdited(*after), OwnRenders(files)[1]), 0);
  const auto warp = MakeAutoLateralCAWarp(host, *after);
  ASSERT_TRUE(warp);
  EXPECT_FALSE(warp->IsSame(marker));
}

/// A file written over while it is read: each byte is the first content's at its first read and the second's at every
/// later one, so that a reader that came back for bytes it had read would find others.
class OverwrittenStream final : public dng_stream {
 public:
  OverwrittenStream(Bytes before, Bytes after)
      : fBefore(std::move(before)), fAfter(std::move(after)), fRead(fBefore.size()) {}

 private:
  uint64_t DoGetLength() override { return fBefore.size(); }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override { Serve(bytes, offset); }
  bool DoReadsConcurrently() const override { return true; }
  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override { Serve(bytes, offset); }

  void Serve(std::span<uint8_t> bytes, uint64_t offset) const {
    const std::lock_guard lock(fMutex);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t at = offset + i;
      bytes[i] = fRead[at] ? fAfter.at(at) : fBefore[at];
      fRead[at] = true;
    }
  }

  const Bytes fBefore, fAfter;
  mutable std::mutex fMutex;
  mutable std::vector<bool> fRead;
};

TEST(PictureIdentity, IsOfTheBytesWhosePixelsItGave) {
  const std::array files = TwinTIFFs();
  const std::array own = OwnRenders(files);
  OverwrittenStream stream(files[0], files[1]);
  // Each opening rendered before the next, so that the second could find what the first one's renders keep.
  for (size_t i = 0; i < 2; ++i) {
    zv_host host;
    const auto negative = ReadNegative(host, stream);
    EXPECT_EQ(MaxDifference(RenderEdited(*negative), own[i]), 0) << i;
  }
  EXPECT_EQ(MaxDifference(RenderEdited(*Open(files[1])), own[1]), 0);
}

/// Files longer than the bound are read in place, not held whole, while it lasts.
class HeldWholeUpTo {
 public:
  explicit HeldWholeUpTo(uint64_t bytes) : fFormer(SetMostBytesHeldWhole(bytes)) {}
  ~HeldWholeUpTo() { SetMostBytesHeldWhole(fFormer); }

 private:
  uint64_t fFormer;
};

TEST(PictureIdentity, OfAFileNotHeldWholeIsThatOfItsBytes) {
  const std::array files = TwinTIFFs();
  const std::array own = OwnRenders(files);
  const TemporaryFolder folder;
  std::array<dng_fingerprint, 2> held;
  for (size_t i = 0; i < 2; ++i) {
    WriteFile(folder / "picture.tif", files[i]);
    held[i] = OpenNegative(folder / "picture.tif")->UniqueID();
    const HeldWholeUpTo bound(1 << 20);
    const auto negative = OpenNegative(folder / "picture.tif");
    EXPECT_EQ(negative->UniqueID(), held[i]) << i;
    EXPECT_EQ(MaxDifference(RenderEdited(*negative), own[i]), 0) << i;
  }
  EXPECT_NE(held[0], held[1]);

  // Digested before the readers read the second content: their pixels are not those of the first.
  const HeldWholeUpTo bound(1 << 20);
  OverwrittenStream stream(files[0], files[1]);
  zv_host host;
  const auto negative = ReadNegative(host, stream);
  EXPECT_EQ(MaxDifference(RenderEdited(*negative), own[1]), 0);
  EXPECT_NE(negative->UniqueID(), held[0]);
  EXPECT_NE(negative->UniqueID(), held[1]);
}

/// A small picture followed by zeros to `length` bytes, which the file system keeps as a hole that takes no room.
std::string PaddedTo(const TemporaryFolder& folder, const Bytes& file, uint64_t length) {
  const std::string path = folder / ("padded-" + std::to_string(length) + ".tif");
  WriteFile(path, file);
  std::filesystem::resize_file(path, length);
  return path;
}

Pixels RenderOf(const zv_negative& negative) { return Render(negative, SettingsFor(negative)); }

TEST(PictureIdentity, OfAFileAtTheBoundOrJustPastItIsTheSameHeldWholeOrReadInPlace) {
  const Bytes tiff = RGBTIFF(MakeScene(120, 80));
  const Pixels own = RenderOf(*Open(tiff));
  const TemporaryFolder folder;
  for (const uint64_t length : {kMostBytesHeldWhole, kMostBytesHeldWhole + 1}) {
    const std::string path = PaddedTo(folder, tiff, length);
    const bool heldWhole = length == kMostBytesHeldWhole;
    dng_file_stream stream(path);
    EXPECT_EQ(HoldsWhole(stream), heldWhole) << length;
    const auto asItIs = OpenNegative(path);
    // The other way: in place for the file at the bound, whole for the one past it.
    const HeldWholeUpTo otherWay(heldWhole ? length - 1 : length);
    const auto other = OpenNegative(path);
    EXPECT_EQ(other->UniqueID(), asItIs->UniqueID()) << length;
    EXPECT_EQ(MaxDifference(RenderOf(*asItIs), own), 0) << length;
    EXPECT_EQ(MaxDifference(RenderOf(*other), own), 0) << length;
  }
}

/// A file's bytes as the application hands them over, whose writer touches the file at every ask of its stamp.
class TouchedStream final : public Velmora::IRandomAccessStream {
 public:
  explicit TouchedStream(std::span<const uint8_t> bytes, bool touched) : fBytes(bytes), fTouched(touched) {}
  uint64_t Size() override { return fBytes.Size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) override { return fBytes.ReadAt(offset, bytes); }
  std::optional<Velmora::FileStamp> Stamp() override {
    if (fTouched) ++fWrites;
    return Velmora::FileStamp{.Size = fBytes.Size(), .Seconds = 1'000'000'000, .Nanoseconds = fWrites};
  }

 private:
  BytesStream fBytes;
  bool fTouched;
  int64_t fWrites = 0;
};

TEST(PictureIdentity, OfAFileNotHeldWholeThatWasWrittenWhileItWasReadIsItsOwn) {
  const Bytes tiff = TwinTIFFs()[0];
  const dng_fingerprint held = Open(tiff)->UniqueID();
  const HeldWholeUpTo bound(1 << 20);
  for (const bool touched : {false, true}) {
    TouchedStream stream(tiff, touched);
    zv_host host;
    const auto negative = ReadNegativeFromStream(host, stream);
    EXPECT_EQ(negative->UniqueID() == held, !touched) << touched;
  }
}

/// A file that a tool writes while it is read and puts back as it was, its time of last write after it (`touch -r`):
/// each byte is the file's at its first read, another content's at its second, and the file's again after that, and
/// between the first two the file is written with its own bytes and its time of last write set back.
class SetBackFileStream final : public dng_file_stream {
 public:
  SetBackFileStream(const std::string& path, Bytes meanwhile)
      : dng_file_stream(path),
        fPath(path),
        fOwn(ReadFile(path)),
        fMeanwhile(std::move(meanwhile)),
        fReads(fOwn.size()) {}

 private:
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override { Serve(bytes, offset); }
  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override { Serve(bytes, offset); }

  void Serve(std::span<uint8_t> bytes, uint64_t offset) const {
    const std::lock_guard lock(fMutex);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t at = offset + i;
      if (fReads[at] == 1 && !fWritten) WriteAndSetBack();
      bytes[i] = fReads[at] == 1 ? fMeanwhile.at(at) : fOwn[at];
      fReads[at] = std::min(fReads[at] + 1, 2);
    }
  }

  /// Until the time of last change moves on, which it does at the file system's next tick at the latest.
  void WriteAndSetBack() const {
    const auto before = StorageStamp();
    ASSERT_TRUE(before);
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                               {.tv_sec = before->Seconds, .tv_nsec = before->Nanoseconds}};
    do {
      WriteFile(fPath, fOwn);
      ASSERT_EQ(utimensat(AT_FDCWD, fPath.c_str(), times, 0), 0);
    } while (StorageStamp()->ChangeNanoseconds == before->ChangeNanoseconds &&
             StorageStamp()->ChangeSeconds == before->ChangeSeconds);
    const auto after = StorageStamp();
    EXPECT_EQ(std::tie(after->Size, after->Seconds, after->Nanoseconds),
              std::tie(before->Size, before->Seconds, before->Nanoseconds));
    fWritten = true;
  }

  const std::string fPath;
  const Bytes fOwn, fMeanwhile;
  mutable std::mutex fMutex;
  mutable std::vector<int> fReads;
  mutable bool fWritten = false;
};

TEST(PictureIdentity, OfAFileNotHeldWholeThatWasWrittenAndHadItsTimeSetBackIsItsOwn) {
  const std::array files = TwinTIFFs();
  const TemporaryFolder folder;
  const std::string path = folder / "picture.tif";
  WriteFile(path, files[0]);
  const HeldWholeUpTo bound(1 << 20);
  const dng_fingerprint held = OpenNegative(path)->UniqueID();

  SetBackFileStream stream(path, files[1]);
  zv_host host;
  const auto negative = ReadNegative(host, stream);
  // Some of its pixels are the other content's, so it is not the file as it was.
  EXPECT_GT(MaxDifference(RenderEdited(*negative), OwnRenders(files)[0]), 0.5);
  EXPECT_NE(negative->UniqueID(), held);
  EXPECT_NE(negative->UniqueID(), Open(files[1])->UniqueID());
}

}  // namespace
}  // namespace test
