#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "support/sensor_mosaics.h"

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

/// Whether LibRaw gives the samples coded, where it departs from the coding: it leaves the last row of the PowerShot
/// 600's sensor, which holds no picture, unread, and raises the samples of the G5's sensor below 512 by 2.
bool AreAsLibRawGivesThem(const std::vector<std::string>& models, const CanonCRW& crw, std::vector<uint16_t> judged,
                          std::vector<uint16_t> coded) {
  const auto has = [&](const char* model) { return std::ranges::find(models, model) != models.end(); };
  if (judged.size() != coded.size()) return false;
  if (has("PowerShot 600")) {
    judged.resize(judged.size() - crw.fRawWidth);
    coded.resize(coded.size() - crw.fRawWidth);
  }
  if (has("PowerShot G5")) {
    for (uint16_t& sample : coded) sample = static_cast<uint16_t>(sample < 512 ? sample + 2 : sample);
  }
  return judged == coded;
}

std::string TestName(const std::vector<std::string>& models) {
  std::string name;
  for (const std::string& model : models) {
    if (!name.empty()) name += "_";
    for (const char c : model) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

/// A case is told by its bodies where a test fails.
void PrintTo(const CRWCase& c, std::ostream* out) { *out << TestName(c.fModels); }

/// Each sensor's bodies, a test of their own, so that a failure names them and the sensors share the test jobs.
class CanonCRWSensors : public testing::TestWithParam<CRWCase> {};

/// Every body of the tables that writes CRW files opens a file of its sensor's size in its coding, with its own active
/// area and crop; the first of a sensor's bodies with the samples that were coded, as LibRaw reads them.
TEST_P(CanonCRWSensors, EveryBodyOpensAtItsSizeInItsCodingAsLibRawReadsIt) {
  const CRWCase& c = GetParam();
  const CanonCRW& crw = *c.fCRW;
  const uint32_t bits = crw.fCoding == CRWCoding::kLowBits ? 12 : 10;
  const auto samples = test::StepMosaic(crw.fRawWidth, crw.fRawHeight, (1u << bits) - 1).fSamples;
  // The decoder tables in turn, so that each is tried.
  const uint32_t table = (crw.fRawWidth / 8 + crw.fRawHeight) % 3;
  const auto fileOf = [&](const std::string& model) {
    return test::WriteCRW({.fModel = "Canon " + model,
                           .fRawWidth = crw.fRawWidth,
                           .fRawHeight = crw.fRawHeight,
                           .fImageWidth = crw.fImageWidth,
                           .fImageHeight = crw.fImageHeight,
                           .fTable = table,
                           .fRawData = RawDataOf(crw, samples, table)});
  };
  const auto file = fileOf(c.fModels.front());
  // The first body's file with its samples, the others' with their active areas and crops.
  for (const std::string& model : c.fModels) {
    SCOPED_TRACE(model);
    const bool first = model == c.fModels.front();
    zv_host host;
    host.SetNeedsImage(first);
    test::RawRead read;
    try {
      read = test::ReadRaw(first ? file : fileOf(model), ReadCanonCRW, [](zv_info&) {}, &host);
    } catch (const dng_exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(read.fNegative);
    if (first) {
      EXPECT_TRUE(read.fSamples == samples);
    }
  }
  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, crw.fRawWidth);
  EXPECT_EQ(judged.fHeight, crw.fRawHeight);
  EXPECT_TRUE(AreAsLibRawGivesThem(c.fModels, crw, judged.fSamples, samples));
}

INSTANTIATE_TEST_SUITE_P(Tables, CanonCRWSensors, testing::ValuesIn(CasesOfTheTables()),
                         [](const testing::TestParamInfo<CRWCase>& info) { return TestName(info.param.fModels); });

}  // namespace
