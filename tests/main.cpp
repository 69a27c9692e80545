/*
 * Gives the tests a temporary home and connects the engine's layers before running them.
 */
#include <gmock/gmock.h>

#include "api/engine_startup.h"
#include "support/temporary_folder.h"
#include "support/test_run.h"

int main(int argc, char** argv) {
  const test::TemporaryHome home;
  testing::InitGoogleMock(&argc, argv);
  ConnectEngineLayers();
  return test::RunAllTests();
}
