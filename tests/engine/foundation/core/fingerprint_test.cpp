/*
 * Compares the MD5 code with the system's md5sum command and its variants with one another: in one
 * call, in pieces through a printer or a stream, and many runs at once. Random bytes of chosen
 * lengths put the end of the data at the awkward places in a block. The last test covers the text
 * form and the 32-bit digest of a digest.
 */
#include "foundation/core/fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/streams/md5_stream.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

TEST(Fingerprint, EqualsMd5sumHoweverTheBytesArrive) {
  const test::TemporaryFolder folder;
  std::mt19937 random(1);
  // MD5 pads with at least 9 bytes to a multiple of 64: 55 bytes still fit one block and 56 need a
  // second, as 119 and 120 do one block later.
  for (const size_t size : {0, 3, 55, 56, 64, 119, 120, 100'001}) {
    test::Bytes bytes(size);
    // By reference, because a copied generator would start each size from the same numbers.
    std::ranges::generate(bytes, std::ref(random));
    test::WriteFile(folder.Path() / "bytes", bytes);
    const auto expected =
        dng_fingerprint::FromUtf8HexString(test::RunCommand({"md5sum", folder.Path() / "bytes"}).output);

    dng_md5_printer printer;
    dng_md5_printer_stream stream;
    for (std::span rest(bytes); !rest.empty();) {
      // Pieces have 0 to 149 bytes, so some are empty, some stay within a block and some span
      // several.
      const auto piece = rest.first(std::min<size_t>(random() % 150, rest.size()));
      printer.Process(piece);
      stream.Put(piece);
      rest = rest.subspan(piece.size());
    }
    EXPECT_EQ(FingerprintOf(bytes), expected) << size;
    EXPECT_EQ(stream.Result(), expected) << size;
    EXPECT_EQ(printer.Result(), expected) << size;

    // Asking for the result ends a digest, and the next bytes must begin a new one instead of
    // continuing it.
    printer.Process(bytes);
    EXPECT_EQ(printer.Result(), expected) << size;
  }
}

TEST(Fingerprint, OfManyRunsIsThatOfEachRunAlone) {
  std::mt19937 random(2);
  test::Bytes bytes(4000);
  std::ranges::generate(bytes, std::ref(random));
  // Groups of one length, of one run, of a few, of as many as go through the vectors at once and of one more, whose
  // runs end at each place in a block that the padding can fall in.
  std::vector<std::span<const uint8_t>> runs;
  for (const size_t length : {0, 3, 55, 56, 64, 119, 1000}) {
    for (const size_t count : {1, 3, 16, 17}) {
      // Starts are below 3000 and lengths at most 1000, so runs stay within the 4000 bytes, at
      // arbitrary alignment.
      for (size_t i = 0; i < count; ++i) runs.push_back(std::span(bytes).subspan(random() % 3000, length));
    }
  }
  std::vector<dng_fingerprint> digests(runs.size());
  FingerprintsOf(runs, digests);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(digests[i], FingerprintOf(runs[i])) << i;
}

TEST(Fingerprint, ConvertsToAndFromText) {
  const auto fingerprint = dng_fingerprint::FromUtf8HexString("0a2233440000000100000000000000fF");
  ASSERT_TRUE(fingerprint);
  EXPECT_EQ(fingerprint->ToUtf8HexString(), "0A2233440000000100000000000000FF");
  // The four 32-bit words are combined by exclusive or: 0A223344 ^ 00000001 ^ 00000000 ^ 000000FF
  // = 0A2233BA.
  EXPECT_EQ(fingerprint->Collapse32(), 0x0A2233BAU);
  EXPECT_FALSE(dng_fingerprint::FromUtf8HexString(std::string(31, '1')));
  EXPECT_FALSE(dng_fingerprint::FromUtf8HexString(std::string(31, '1') + 'g'));
}

}  // namespace
