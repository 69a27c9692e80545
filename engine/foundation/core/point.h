/*
 * Gives whole and real points their componentwise arithmetic; a whole point turns into a real one
 * by itself where the two meet, and nothing here turns one back.
 */
#pragma once

#include <cstdint>

/// A position, offset or size in pixels. As everywhere in the engine, the vertical coordinate comes first.
struct dng_point {
  int32_t v = 0;
  int32_t h = 0;

  constexpr dng_point() = default;
  constexpr dng_point(int32_t vertical, int32_t horizontal) : v(vertical), h(horizontal) {}

  bool operator==(const dng_point&) const = default;
};

// Each sum must fit in int32_t; the operators that move a dng_rect check this, but this one does
// not.
constexpr dng_point operator+(dng_point a, dng_point b) { return {a.v + b.v, a.h + b.h}; }
constexpr dng_point operator-(dng_point a, dng_point b) { return {a.v - b.v, a.h - b.h}; }
constexpr dng_point operator-(dng_point p) { return {-p.v, -p.h}; }
constexpr dng_point Transpose(dng_point p) { return {p.h, p.v}; }

struct dng_point_real64 {
  double v = 0;
  double h = 0;

  constexpr dng_point_real64() = default;
  constexpr dng_point_real64(double vertical, double horizontal) : v(vertical), h(horizontal) {}
  // Implicit, and exact because a double holds every int32_t: 0.5 * dng_point(3, 4) gives (1.5,
  // 2).
  constexpr dng_point_real64(dng_point p) : v(p.v), h(p.h) {}

  bool operator==(const dng_point_real64&) const = default;
};

constexpr dng_point_real64 operator+(dng_point_real64 a, dng_point_real64 b) { return {a.v + b.v, a.h + b.h}; }
constexpr dng_point_real64 operator-(dng_point_real64 a, dng_point_real64 b) { return {a.v - b.v, a.h - b.h}; }
constexpr dng_point_real64 operator*(double scale, dng_point_real64 p) { return {scale * p.v, scale * p.h}; }
constexpr dng_point_real64 Transpose(dng_point_real64 p) { return {p.h, p.v}; }
// Dot(p, p) is the squared length: 25 for (3, 4).
constexpr double Dot(dng_point_real64 a, dng_point_real64 b) { return a.v * b.v + a.h * b.h; }
/// Positive when `b` is counter-clockwise from `a` on the screen.
constexpr double Cross(dng_point_real64 a, dng_point_real64 b) { return a.v * b.h - a.h * b.v; }
