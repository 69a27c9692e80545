/*
 * Takes dng_opcode_list through its life: parsing stored bytes, writing them back, deciding what
 * may be skipped and running opcodes over an image. The fixture's list, negative and image are
 * shared by the steps of a test, so a trimmed image or a preview mark persists into later steps.
 * Parse replaces what the list held, and Apply then runs it on fImage.
 */
#include "negative/opcodes/opcode_list.h"

#include <gtest/gtest.h>

#include "engine/negative/samples.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "negative/negative.h"
#include "support/raises.h"

namespace {

using test::Samples;

constexpr uint32_t kUnknownID = 900;

// Writes a list of one opcode: count, ID, version, flags, parameter size and four bytes of
// parameters. The size is written as given, so it can contradict the data.
std::vector<uint8_t> StoredList(uint32_t version, uint32_t flags, uint32_t size = 4) {
  dng_memory_stream stream;
  stream.SetBigEndian();
  for (const uint32_t word : {1U, kUnknownID, version, flags, size, 0x01020304U}) stream.Put_uint32(word);
  return stream.AsVector();
}

class OpcodeList : public testing::Test {
 protected:
  void Parse(const std::vector<uint8_t>& bytes) {
    dng_stream stream(bytes);
    fList.Parse(fHost, stream, static_cast<uint32_t>(bytes.size()), 0);
    // The list is stored big-endian whatever the order of the stream, and the parser has to
    // restore that order afterwards.
    EXPECT_FALSE(stream.BigEndian());
  }
  void Apply() { fList.Apply(fHost, *fNegative, fImage); }

  zv_host fHost;
  std::unique_ptr<dng_negative> fNegative = dng_negative::Make(fHost);
  std::unique_ptr<dng_image> fImage =
      Samples::MakeImage(fHost, {300, 600}, 2, PixelType::kUint16, test::NoiseBelow(30000));
  dng_opcode_list fList{2};
};

TEST_F(OpcodeList, AnUnknownOpcodeIsWrittenBackUnchanged) {
  EXPECT_EQ(fList.Spool(fHost), nullptr);
  // The extra bit 0x80 must survive the round trip along with the known flag.
  const auto stored = StoredList(kDNGVersion1_3, dng_opcode::kFlagOptional | 0x80);
  Parse(stored);
  EXPECT_TRUE(std::ranges::equal(fList.Spool(fHost)->Span(), stored));
  EXPECT_EQ(fList.Entry(0).Stage(), 2U);
  EXPECT_EQ(fList.MinVersion(true), kDNGVersion1_3);
  EXPECT_EQ(fList.MinVersion(false), kDNGVersionNone);
}

TEST_F(OpcodeList, SizesMustAddUp) {
  // A size of 3 leaves one byte of the list unread, while 0xFFFFFF00 runs past its end.
  EXPECT_RAISES(kErrorBadFormat, Parse(StoredList(kDNGVersion1_3, 0, 3)));
  EXPECT_RAISES(kErrorEndOfFile, Parse(StoredList(kDNGVersion1_3, 0, 0xFFFFFF00)));
}

TEST_F(OpcodeList, WhatCannotBeRunIsAnErrorUnlessItMayBeSkipped) {
  // The flag kFlagSkipIfPreview has an effect only on a host that works for a preview. Skipping an
  // optional opcode must not mark the negative as a preview, but skipping by that flag must.
  fHost.SetForPreview(true);
  for (const uint32_t version : {uint32_t{kDNGVersion1_3}, 0x01050000U}) {
    Parse(StoredList(version, 0));
    EXPECT_RAISES(kErrorBadFormat, Apply());
    Parse(StoredList(version, dng_opcode::kFlagOptional));
    Apply();
  }
  EXPECT_FALSE(fNegative->IsPreview());
  Parse(StoredList(kDNGVersion1_3, dng_opcode::kFlagSkipIfPreview));
  Apply();
  EXPECT_TRUE(fNegative->IsPreview());
}

/// An opcode whose id the reader knows, stored as of a later version of DNG than the reader's, may mean more than the
/// reader would run.
TEST_F(OpcodeList, AKnownOpcodeOfANewerVersionIsAnErrorUnlessItMayBeSkipped) {
  const auto trim = [](uint32_t version, uint32_t flags) {
    dng_memory_stream stream;
    stream.SetBigEndian();
    // The 16 bytes of parameters are top, left, bottom and right: 0, 0, 100, 200.
    for (const uint32_t word : {1U, uint32_t{kOpcodeTrimBounds}, version, flags, 16U, 0U, 0U, 100U, 200U}) {
      stream.Put_uint32(word);
    }
    return stream.AsVector();
  };
  const dng_rect whole = fImage->Bounds();
  Parse(trim(0x01050000, 0));
  EXPECT_RAISES(kErrorBadFormat, Apply());
  Parse(trim(0x01050000, dng_opcode::kFlagOptional));
  Apply();
  EXPECT_EQ(fImage->Bounds(), whole);
  Parse(trim(kDNGVersion1_4, 0));
  Apply();
  EXPECT_EQ(fImage->Bounds(), dng_rect::OfSize(100, 200));
}

// Smaller than the image of 300 by 600, so that the pixels outside must be carried over unchanged.
constexpr dng_rect kModified(0, 0, 290, 500);

/// Moves the picture two columns to the right.
struct ShiftOpcode : dng_filter_opcode {
  ShiftOpcode() : dng_filter_opcode(kOpcodePrivate) {}
  dng_rect ModifiedBounds(const dng_rect&) override { return kModified; }
  // Columns -2 and -1 are filled by repeating the first two, so columns 0 and 1 keep their old
  // values after the shift.
  dng_point SrcRepeat() override { return {2, 2}; }
  dng_rect SrcArea(const dng_rect& area, const dng_rect&) override { return area - dng_point(0, 2); }
  void ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                   const dng_rect&) override {
    dng_pixel_buffer moved = src;
    // Relabelling the source with the target's area makes the copy read column col - 2 for column
    // col without moving any samples first.
    moved.fArea = area;
    dst.CopyArea(moved, area, 0, dst.Planes());
  }
};

/// Doubles the second plane.
struct GainOpcode : dng_inplace_opcode {
  GainOpcode() : dng_inplace_opcode(kUnknownID) {}
  PixelType BufferPixelType(PixelType) override { return PixelType::kFloat; }
  // The factor is the number of planes, 2 here. As fGain starts at 0, a run without Prepare would
  // blacken the plane.
  void Prepare(dng_negative&, const OpcodeRun& run) override { fGain = static_cast<float>(run.fImagePlanes); }
  void ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& buffer, const dng_rect& area, const dng_rect&) override {
    for (int32_t row = area.t; row < area.b; ++row) {
      for (float& value : std::span(buffer.Pixel<float>(row, area.l, 1), area.W())) value *= fGain;
    }
  }
  float fGain = 0;
};

TEST_F(OpcodeList, BothKindsRunInOrderOnAllThreads) {
  fList.Append(std::make_unique<ShiftOpcode>());
  fList.Append(std::make_unique<GainOpcode>());
  Apply();
  const auto expected = [noise = test::NoiseBelow(30000)](int32_t row, int32_t col, uint32_t plane) {
    const bool moved = kModified.Contains(dng_point(row, col)) && col >= 2;
    // Plane 1 is doubled after the shift. The noise stays below 30000, so twice its value still
    // fits in 16 bits.
    return noise(row, moved ? col - 2 : col, plane) * (plane + 1);
  };
  EXPECT_EQ(Samples(*fImage).LargestDifferenceFrom(expected), 0);

  // A list that must always be applied has no stored form, so writing it is a program error.
  EXPECT_TRUE(fList.AlwaysApply());
  EXPECT_RAISES(kErrorProgram, fList.Spool(fHost));
}

}  // namespace
