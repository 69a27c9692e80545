/*
 * Takes the engine's start through a failure and then a success within one process, checking the
 * configuration after each. A failed start must leave no configuration behind, so that the same
 * one can be tried again.
 */
#include "api/engine_startup.h"

#include <gtest/gtest.h>

#include "foundation/host/config.h"
#include "foundation/platform/folders.h"
#include "foundation/scratch/scratch.h"
#include "metadata/xmp/wrapper.h"
#include "support/raises.h"

namespace {

TEST(EngineStartup, MayBeRepeatedAfterAFailureButNotAfterSuccess) {
  if (GetEngineConfig()) GTEST_SKIP() << "An earlier test of this run has started the engine";
  const zv_config config = {.fAppName = "First", .fExtraNamespaces = {{"http://example.org/extra/", "extra"}}};
  // /dev/null is not a directory, so nothing can be created beneath it, whatever the user's
  // rights.
  SetApplicationFolders({.appData = "/dev/null/nowhere"});
  EXPECT_RAISES(kErrorDirectoryNotFound, InitializeEngine(&config));
  EXPECT_EQ(GetEngineConfig(), nullptr);

  SetApplicationFolders({});
  InitializeEngine(&config);
  EXPECT_RAISES(kErrorProgram, InitializeEngine());
  EXPECT_EQ(GetEngineConfig()->fAppName, "First");
  EXPECT_NE(zv_scratch::Current(), nullptr);
  EXPECT_EQ(dng_xmp_wrapper::GetNamespacePrefix("http://example.org/extra/"), "extra:");

  // Undoes the start, so that later tests of this process find no configuration.
  zv_scratch::Stop();
  RemoveEngineConfig();
}

}  // namespace
