#pragma once

/// Seconds on a clock that never goes back, from an arbitrary start.
double TickTimeInSeconds();

/// Prints how long a scope took, while output is enabled. The name must outlive it.
class dng_timer {
 public:
  explicit dng_timer(const char* name) : fName(name) {}
  dng_timer(const dng_timer&) = delete;
  dng_timer& operator=(const dng_timer&) = delete;
  ~dng_timer();

  /// For the whole process; off at first.
  static void EnableOutput(bool enable);

 private:
  const char* fName;
  double fStart = TickTimeInSeconds();
};
