#include "edit/edit_test.h"

namespace test {
namespace {

using OpeningTest = EditTest;

TEST_F(OpeningTest, ShowsThePictureAndGoesBack) {
  Open(WritePicture("quarters.png"));
  EXPECT_TRUE(ComesToShow({0.25, 0.25}, QuarteredPicture().pixelColor(300, 200)));
  Choose("Back");
  EXPECT_TRUE(WaitUntil([] { return CurrentPageType() == Kiravo::kMainPageType; }));
}

}  // namespace
}  // namespace test
