#pragma once

// Pictures in display colours (sRGB, 0..1) with an alpha that is not premultiplied, and their PNG files.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace frame_textures {

struct Color {
  float r = 0, g = 0, b = 0;
};

Color Mix(Color from, Color to, float amount);

class Picture {
 public:
  Picture(int width, int height)
      : fWidth(width), fHeight(height), fColor(size_t(width) * height), fAlpha(fColor.size()) {}

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  Color& At(int x, int y) { return fColor[Index(x, y)]; }
  float& AlphaAt(int x, int y) { return fAlpha[Index(x, y)]; }
  Color At(int x, int y) const { return fColor[Index(x, y)]; }
  float AlphaAt(int x, int y) const { return fAlpha[Index(x, y)]; }

  /// The mean of the opaque colours, each channel in 0..255.
  Color Mean() const;
  /// Adds the same amount to every channel of every pixel so that the mean becomes `target` (0..255).
  void ShiftMeanTo(Color target);

 private:
  size_t Index(int x, int y) const { return size_t(y) * fWidth + x; }

  int fWidth;
  int fHeight;
  std::vector<Color> fColor;
  std::vector<float> fAlpha;
};

/// As 8-bit RGBA; raises std::runtime_error when the file cannot be written.
void WritePNG(const std::filesystem::path& path, const Picture& picture);

}  // namespace frame_textures
