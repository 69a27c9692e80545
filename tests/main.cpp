#include <gmock/gmock.h>

#include "support/temporary_folder.h"

int main(int argc, char** argv) {
  const test::TemporaryHome home;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
