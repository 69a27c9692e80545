#pragma once

namespace test {

/// Runs the tests that the command line chose, after InitGoogleMock. A run that chose none fails, so that a test
/// whose cases depend on what a run is given cannot pass by running nothing. Where KIRAVO_SKIP_LOG names a file,
/// each test that skips appends a line to it with its name and reason, for ./test to sum up.
int RunAllTests();

}  // namespace test
