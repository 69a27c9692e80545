/*
 * Checks how dates, times and zone offsets are parsed from ISO 8601, Exif and IPTC text, mostly by
 * reading a string and comparing what is written back. An empty expected string means that nothing
 * usable was kept. The fixture pins the process-wide time zone and the engine-started switch,
 * since a local zone may be assumed for times that carry none, and restores both afterwards.
 */
#include "metadata/records/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "foundation/platform/switches.h"

namespace {

class DateTimeTest : public testing::Test {
 protected:
  DateTimeTest() {
    // The value is copied because a later setenv may invalidate the pointer from getenv; an empty
    // optional records that TZ was unset.
    if (const char* zone = std::getenv("TZ")) fSavedZone = zone;
    SetEngineStartedSwitch(false);
    // The rule is spelled out in full: five hours behind UTC, four from the second Sunday in March
    // to the first Sunday in November.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  ~DateTimeTest() override {
    fSavedZone ? setenv("TZ", fSavedZone->c_str(), 1) : unsetenv("TZ");
    tzset();
    SetEngineStartedSwitch(fSavedSwitch);
  }

  static std::string Rewritten(const char* text) {
    dng_date_time_info info;
    info.ReadIso8601(text);
    return info.WriteIso8601().Str();
  }

 private:
  std::optional<std::string> fSavedZone;
  // Member initializers run before the constructor body, so this captures the switch before it is
  // turned off.
  bool fSavedSwitch = EngineStartedSwitch();
};

TEST_F(DateTimeTest, Iso8601KeepsWhatIsSoundAndDropsTheRest) {
  // A bad offset costs only the zone, whereas month 13 or hour 25 discards everything. An hour
  // without minutes leaves just the date.
  const std::pair<const char*, const char*> kCases[] = {
      {"2019-05-06", "2019-05-06"},
      {"2019-05-06T10", "2019-05-06"},
      {"2019-05-06T10:20", "2019-05-06T10:20:00"},
      {"2019-05-06T10:20:30.012+05:30", "2019-05-06T10:20:30.012+05:30"},
      {"2019-05-06T10:20:30-00:30", "2019-05-06T10:20:30-00:30"},
      {"2019-05-06T10:20:30-08", "2019-05-06T10:20:30-08:00"},
      {"0987-05-06T10:20:30Z", "0987-05-06T10:20:30Z"},
      {"2019-05-06T10:20:30+99:00", "2019-05-06T10:20:30"},
      {"2019-05-06T10:20:30+4294967295", "2019-05-06T10:20:30"},
      {"2019-13-06T10:20:30", ""},
      {"2019-05-06T25:00:00", ""},
      {"2019-05", ""},
  };
  for (const auto& [text, expected] : kCases) EXPECT_EQ(Rewritten(text), expected) << text;
}

TEST_F(DateTimeTest, AStartedEngineAssumesTheZoneThatHeldAtTheTime) {
  SetEngineStartedSwitch(true);
  // January falls in standard time and July in daylight time, so the same clock time gets
  // different offsets.
  EXPECT_EQ(Rewritten("2019-01-06T10:20:30"), "2019-01-06T10:20:30-05:00");
  EXPECT_EQ(Rewritten("2019-07-06T10:20:30"), "2019-07-06T10:20:30-04:00");
  EXPECT_EQ(Rewritten("2019-07-06T10:20:30Z"), "2019-07-06T10:20:30Z");

  const dng_date_time_info now = CurrentLocalDateTime();
  EXPECT_TRUE(now.IsValid() && !now.fDateOnly);
  // Either offset is right, depending on the day the test runs.
  EXPECT_TRUE(now.fTimeZone.fOffsetMinutes == -300 || now.fTimeZone.fOffsetMinutes == -240);
}

TEST_F(DateTimeTest, ExifOffsetsAreReadAsWrittenAndAnythingElseIsUnknown) {
  const std::pair<const char*, const char*> kCases[] = {
      {"+02:00", "+02:00"}, {"-04:00", "-04:00"}, {"+05:45", "+05:45"},
      {"+00:00", "+00:00"}, {"-00:00", "+00:00"}, {"+15:00", "+15:00"},
      {"+15:01", ""},       {"+02:60", ""},       {"02:00", ""},
      {"+2:00", ""},        {"+0200", ""},        {"Z", ""},
      {"      ", ""},       {"+02:00 ", ""},      {"", ""},
  };
  for (const auto& [text, expected] : kCases) EXPECT_EQ(dng_time_zone::ReadExif(text).WriteExif(), expected) << text;
}

TEST_F(DateTimeTest, IptcTimes) {
  const std::pair<const char*, const char*> kCases[] = {
      {"102030+0530", "102030+0530"},
      {"102030-0000", "102030+0000"},
      {"102030", "102030"},
      {"1020", "102000"},
      {"102030+1600", ""},
      {"102030X0530", ""},
      {"1020301", ""},
      {"10x030", ""},
  };
  // Unlike ISO 8601 text, an offset out of range here discards the whole time, yet the date read
  // before it survives.
  for (const auto& [text, expected] : kCases) {
    dng_date_time_info info;
    info.ReadIptcDate("20190506");
    info.ReadIptcTime(text);
    EXPECT_EQ(info.WriteIptcDate().Str(), "20190506");
    EXPECT_EQ(info.WriteIptcTime().Str(), expected) << text;
  }
}

TEST_F(DateTimeTest, ExifTextAndUnixTime) {
  dng_date_time value;
  EXPECT_TRUE(value.ParseExifText("2009:02:13 23:31:30"));
  EXPECT_EQ(value, UnixTimeToDateTime(1234567890));
  EXPECT_FALSE(value.ParseExifText("2009-02-13 23:31:30"));
  // The largest unsigned 32-bit count lies beyond the signed limit of 2038.
  EXPECT_EQ(UnixTimeToDateTime(UINT32_MAX), (dng_date_time{2106, 2, 7, 6, 28, 15}));
}

}  // namespace
