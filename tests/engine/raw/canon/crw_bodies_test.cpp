#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/core/errors.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/crw_reader.h"
#include "support/canon_files.h"

namespace {

/// The bodies whose files are alike: one sensor size, coding and length of raw data.
struct CRWCase {
  const CanonCRW* fCRW = nullptr;  ///< Of the first body.
  std::vector<std::string> fModels;
};

std::vector<CRWCase> CasesOfTheTables() {
  std::map<std::tuple<uint32_t, uint32_t, CRWCoding, uint64_t>, CRWCase> cases;
  for (const zv_canon_body& body : CanonBodies()) {
    if (!body.fCRW) continue;
    const CanonCRW& crw = *body.fCRW;
    CRWCase& c = cases[{crw.fRawWidth, crw.fRawHeight, crw.fCoding, crw.fDataLength}];
    if (!c.fCRW) c.fCRW = &crw;
    c.fModels.emplace_back(body.fModel);
  }
  std::vector<CRWCase> all;
  for (auto& [key, c] : cases) all.push_back(std::move(c));
  return all;
}

std::string Names(const std::vector<std::string>& models) {
  std::string names;
  for (const std::string& model : models) names += (names.empty() ? "" : ", ") + model;
  return names;
}

/// The raw data of the body's coding.
std::vector<uint8_t> RawDataOf(const CanonCRW& crw, const std::vector<uint16_t>& samples, uint32_t table) {
  switch (crw.fCoding) {
    case CRWCoding::kLowBits: return test::CanonCompressedRawData(samples, crw.fRawWidth, table, true);
    case CRWCoding::kCompressed: return test::CanonCompressedRawData(samples, crw.fRawWidth, table, false);
    case CRWCoding::kPackedInterlaced: return test::CanonPackedRawData(samples, crw.fRawWidth, true);
    case CRWCoding::kPacked: return test::CanonPackedRawData(samples, crw.fRawWidth, false);
  }
  return {};
}

/// What LibRaw gives of the samples coded, where it departs from the coding: it leaves the last row of the PowerShot
/// 600's sensor, which holds no picture, unread, and raises the samples of the G5's sensor below 512 by 2.
std::vector<uint16_t> AsLibRawGivesThem(const std::vector<std::string>& models, const CanonCRW& crw,
                                        std::vector<uint16_t> samples) {
  const auto has = [&](const char* model) { return std::ranges::find(models, model) != models.end(); };
  if (has("PowerShot 600")) std::fill(samples.end() - crw.fRawWidth, samples.end(), uint16_t{0});
  if (has("PowerShot G5")) {
    for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample < 512 ? sample + 2 : sample);
  }
  return samples;
}

/// Every body of the tables that writes CRW files opens a file of its sensor's size in its coding, the decoder tables
/// in turn, with the samples that were coded, as LibRaw reads them.
TEST(CanonCRWBodies, EveryBodyOpensAtItsSizeInItsCodingAsLibRawReadsIt) {
  const std::vector<CRWCase> cases = CasesOfTheTables();
  EXPECT_GE(cases.size(), 13u);
  uint32_t table = 0;
  for (const CRWCase& c : cases) {
    const CanonCRW& crw = *c.fCRW;
    SCOPED_TRACE(Names(c.fModels));
    const uint32_t bits = crw.fCoding == CRWCoding::kLowBits ? 12 : 10;
    const auto samples = test::MosaicSamples(crw.fRawWidth, crw.fRawHeight, bits);
    table = (table + 1) % 3;
    const auto file = test::WriteCRW({.fModel = "Canon " + c.fModels.front(),
                                      .fRawWidth = crw.fRawWidth,
                                      .fRawHeight = crw.fRawHeight,
                                      .fImageWidth = crw.fImageWidth,
                                      .fImageHeight = crw.fImageHeight,
                                      .fTable = table,
                                      .fRawData = RawDataOf(crw, samples, table)});
    test::RawRead read;
    try {
      read = test::ReadRaw(file, ReadCanonCRW, [](zv_info&) {});
    } catch (const dng_exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == samples);
    const test::JudgedRaw judged = test::LibRawSamples(file);
    EXPECT_EQ(judged.fWidth, crw.fRawWidth);
    EXPECT_EQ(judged.fHeight, crw.fRawHeight);
    EXPECT_TRUE(judged.fSamples == AsLibRawGivesThem(c.fModels, crw, samples));
  }
}

}  // namespace
