/*
 * Checks that look and RGB tables come back unchanged from base85 text, binary data and XMP, and
 * that damaged data is refused. Tables of equal content share it through a cache found by
 * fingerprint, which also holds on to tables used recently. A test that means to prove real
 * decoding therefore invalidates its own table and calls ForgetRecentTables first, or the cache
 * would answer in place of the decoder.
 */
#include <gtest/gtest.h>

#include <thread>

#include "examples.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/xmp.h"
#include "settings/tables/base85.h"
#include "settings/tables/table_storage.h"
#include "support/raises.h"

namespace {

dng_rgb_table RGBTable(uint32_t dimensions, uint32_t divisions) {
  dng_rgb_table_data data;
  data.fDimensions = dimensions;
  data.fDivisions = divisions;
  data.fSamples.resize(dimensions == 1 ? divisions : divisions * divisions * divisions);
  // The level wraps around at 65536 on purpose, which spreads the values over the whole range.
  // Braces are evaluated from left to right, so the first sample is 7920, 15839, 23758.
  for (uint16_t level = 1; auto& sample : data.fSamples) sample = {level += 7919, level += 7919, level += 7919, 0};
  dng_rgb_table table;
  table.Set(std::move(data));
  return table;
}

/// Pushes out whatever the caches hold only because it was recently used.
void ForgetRecentTables() {
  // The temporaries die at once but take up the places for recent tables, five of each kind. Their
  // values must differ from those used in the tests, or a table meant to be forgotten would be
  // renewed.
  for (uint32_t i = 0; i < 5; ++i) test::LookTable(100.0f + i), RGBTable(1, 100 + i);
}

std::vector<uint8_t> Serialized(const dng_big_table& table) {
  dng_memory_stream stream;
  table.PutStream(stream);
  // The stream buffers what is written, so it has to be flushed before its bytes are taken.
  stream.Flush();
  return stream.AsVector();
}

TEST(Base85, RoundTripsEveryTailAndSkipsForeignCharacters) {
  // Four bytes form a little-endian number written as five digits, lowest first: 86 is 1 + 1 * 85,
  // hence "11000". A tail of n bytes takes n + 1 digits, so the final 7 becomes "70" and nine
  // bytes make twelve characters.
  const std::vector<uint8_t> bytes = {86, 0, 0, 0, 255, 255, 255, 255, 7};
  EXPECT_EQ(EncodeBase85(bytes), "110000cSn%70");
  for (size_t count = 0; count <= bytes.size(); ++count) {
    const std::vector head(bytes.begin(), bytes.begin() + count);
    std::string text = EncodeBase85(head);
    // The foreign characters go into the middle of the text, where they split a group of digits.
    EXPECT_EQ(DecodeBase85(text.insert(text.size() / 2, " \n\xFF")), head);
  }
}

TEST(BigTable, TextFormRestoresTheContentAfterItHasLeftTheCache) {
  for (const auto& [dimensions, divisions] : {std::pair(1u, 2u), {1, 4096}, {3, 2}, {3, 32}}) {
    dng_rgb_table table = RGBTable(dimensions, divisions);
    // Copied, because the table lets go of its content below.
    const auto samples = table.Data().fSamples;
    const dng_fingerprint fingerprint = table.Fingerprint();
    const std::string text = table.EncodeAsString();
    EXPECT_EQ(fingerprint, FingerprintOf(Serialized(table)));

    table.SetInvalid();
    // The cache can still supply the content after the table has let go. Only when the next lines
    // show that it no longer can does the decoding prove anything.
    EXPECT_TRUE(dng_rgb_table().ExtractFromCache(fingerprint));
    ForgetRecentTables();
    EXPECT_FALSE(table.ExtractFromCache(fingerprint));
    ASSERT_TRUE(table.DecodeFromString(text));
    EXPECT_EQ(table.Data().fSamples, samples);
  }
}

TEST(BigTable, DamageIsRefusedAndChangesNothing) {
  dng_look_table look = test::LookTable(1, 1, 2);
  dng_rgb_table rgb = RGBTable(3, 2);
  const auto expectRefused = [](dng_big_table& table, std::initializer_list<std::pair<int, uint8_t>> damage) {
    const std::vector<uint8_t> good = Serialized(table);
    for (const auto& [offset, value] : damage) {
      std::vector<uint8_t> bytes = good;
      // A negative offset counts from the end, so -1 is the last byte. One byte at a time is
      // changed, and after each refusal the table must still write out the good data.
      bytes[offset < 0 ? bytes.size() + offset : offset] = value;
      dng_stream stream(bytes);
      EXPECT_RAISES(kErrorBadFormat, table.GetStream(stream)) << " at " << offset;
      EXPECT_EQ(Serialized(table), good);
    }
  };
  // The kind, the version, the divisions, an infinite sample or unknown option, and a negative maximum amount.
  expectRefused(look, {{0, 1}, {4, 3}, {8, 0}, {12, 1}, {17, 1}, {23, 0x7F}, {-20, 2}, {-1, 0xC0}});
  expectRefused(rgb, {{0, 0}, {4, 2}, {8, 2}, {12, 33}, {-28, 5}, {-24, 5}, {-20, 2}, {-1, 0xC0}});

  std::vector<uint8_t> binary = look.EncodeAsBinary();
  // Decoding from binary reports damage by returning false, where GetStream raises an error.
  EXPECT_FALSE(look.DecodeFromBinary(std::span(binary).first(binary.size() - 6)));
  binary[3] = 0xFF;
  EXPECT_FALSE(look.DecodeFromBinary(binary));
}

TEST(BigTable, XMPEmbedsOnlyWhatTheStorageLacks) {
  dng_look_table table = test::LookTable(7, 0.5f, 2);
  const dng_fingerprint fingerprint = table.Fingerprint();
  const std::vector<uint8_t> binary = table.EncodeAsBinary();
  // One storage knows the table by its fingerprint and the other does not. The first packet
  // therefore only names the table and the second has to embed it.
  const zv_built_in_table builtIn[] = {{fingerprint, binary}};
  zv_big_table_storage_default having(builtIn);
  zv_big_table_storage_default& lacking = zv_big_table_storage_default::Get();

  dng_xmp named(DefaultAllocator()), embedded(DefaultAllocator());
  table.WriteToXMP(named, kNamespaceZVS, "LookTable", having);
  table.WriteToXMP(embedded, kNamespaceZVS, "LookTable", lacking);

  // The third case has the name but no content anywhere: the read fails and the table is left
  // marked as missing.
  for (const auto& [xmp, storage, found] :
       {std::tuple(&named, &having, true), {&embedded, &lacking, true}, {&named, &lacking, false}}) {
    table.SetInvalid();
    ForgetRecentTables();
    EXPECT_EQ(table.ReadFromXMP(*xmp, kNamespaceZVS, "LookTable", *storage), found);
    EXPECT_EQ(table.Fingerprint() == fingerprint, found);
    EXPECT_EQ(dng_look_table(table).IsMissing(), !found);
  }
  // After the last case the table is missing, and writing it removes the entry that was there.
  table.WriteToXMP(named, kNamespaceZVS, "LookTable", lacking);
  EXPECT_FALSE(named.Exists(kNamespaceZVS, "LookTable"));

  // A table turned down to nothing is still the look's, whatever its colour space.
  dng_rgb_table_data data;
  data.fDimensions = 1;
  data.fDivisions = 2;
  data.fSamples.resize(2);
  data.fPrimaries = RGBTablePrimaries::kProPhoto;
  data.fGamut = RGBTableGamut::kExtend;
  dng_rgb_table rgb;
  rgb.Set(std::move(data));
  rgb.SetAmount(0);
  rgb.WriteToXMP(embedded, kNamespaceZVS, "RGBTable", lacking);
  EXPECT_TRUE(embedded.Exists(kNamespaceZVS, "RGBTable"));
}

TEST(BigTable, ThreadsShareEqualContent) {
  const dng_look_table held = test::LookTable(0);
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&] {
      // The held table keeps its content alive, so each equal one, where i % 9 is 0, must share
      // its address. The eight others come and go meanwhile and must never be given that content.
      for (int i = 0; i < 200; ++i) EXPECT_EQ(&test::LookTable(i % 9).Map() == &held.Map(), i % 9 == 0);
    });
  }
}

}  // namespace
