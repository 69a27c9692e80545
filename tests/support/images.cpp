/*
 * Holds test pictures as interleaved float samples, made from a function of row, column and plane,
 * from a dng_image or from a file. Comparisons first expand the reference function to Pixels of
 * the same area, so a formula can be checked against a processed picture. Files other than plain
 * PNM output go through ImageMagick's convert, with 16-bit PNM as the form exchanged with it.
 */
#include "support/images.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "foundation/core/scalar.h"
#include "foundation/scratch/tiled_image.h"
#include "support/files.h"

namespace test {
namespace {

// The buffer borrows the samples, so `pixels` must outlive it. The const_cast lets one helper
// serve both ToImage, which reads, and the constructor from an image, which writes into its own
// object.
dng_pixel_buffer BufferOver(const Pixels& pixels) {
  return {pixels.area,
          0,
          pixels.planes,
          PixelType::kFloat,
          PlanarConfiguration::kInterleaved,
          const_cast<float*>(pixels.samples.data())};
}

template <typename Visit>
void ForEachDifference(const Pixels& a, const SampleFunction& b, Visit visit) {
  const Pixels other(a.area, a.planes, b);
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double difference = std::abs(double{a.samples[i]} - other.samples[i]);
    // std::max would pass over a NaN, since comparing with one is false; as infinity it reaches
    // the results of MaxDifference and PSNR.
    visit(std::isnan(difference) ? std::numeric_limits<double>::infinity() : difference);
  }
}

std::string Convert(std::vector<std::string> arguments) {
  // RunCommand joins both outputs, so -quiet keeps warnings out of the picture data that
  // ReadPicture parses.
  arguments.insert(arguments.begin(), {"convert", "-quiet"});
  CommandResult result = RunCommand(arguments);
  if (result.status != 0) throw std::runtime_error(result.output);
  return std::move(result.output);
}

}  // namespace

double SmoothScene(int32_t row, int32_t col, uint32_t plane) {
  return 0.5 + 0.2 * std::sin(row * 0.043 + plane) + 0.2 * std::cos(col * 0.031 + row * 0.011 + 2.0 * plane);
}

double Noise(int32_t row, int32_t col, uint32_t plane) {
  // Unsigned arithmetic wraps, so negative coordinates work too, and a position gives the same
  // value at each call, from 0 to 1 inclusive.
  uint32_t bits =
      static_cast<uint32_t>(row) * 0x9E3779B1 + static_cast<uint32_t>(col) * 0x85EBCA77 + plane * 0xC2B2AE3D;
  bits = (bits ^ bits >> 16) * 0x7FEB352D;
  bits = (bits ^ bits >> 15) * 0x846CA68B;
  return (bits >> 16) / 65535.0;
}

SampleFunction Flat(std::vector<double> color) {
  return [color = std::move(color)](int32_t, int32_t, uint32_t plane) { return color.at(plane); };
}

Pixels::Pixels(const dng_rect& area, uint32_t planes, const SampleFunction& function) : area(area), planes(planes) {
  samples.reserve(area.PixelCount() * planes);
  // This order, with one call a sample, is the layout that operator() indexes. ReadPicture also
  // depends on it, as its function takes the next bytes of a stream whatever its arguments.
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) {
      for (uint32_t plane = 0; plane < planes; ++plane)
        samples.push_back(static_cast<float>(function(row, col, plane)));
    }
  }
}

Pixels::Pixels(const dng_image& image)
    : area(image.Bounds()), planes(image.Planes()), samples(area.PixelCount() * planes) {
  dng_pixel_buffer buffer = BufferOver(*this);
  image.Get(buffer);
}

float Pixels::operator()(int32_t row, int32_t col, uint32_t plane) const {
  if (!area.Contains(dng_point(row, col)) || plane >= planes) throw std::out_of_range("No such sample");
  return samples[(static_cast<size_t>(row - area.t) * area.W() + (col - area.l)) * planes + plane];
}

int32_t Pixels::Level8(int32_t row, int32_t col, uint32_t plane) const {
  return RoundTo<uint8_t>((*this)(row, col, plane) * 255.0);
}

int32_t Pixels::Level16(int32_t row, int32_t col, uint32_t plane) const {
  return RoundTo<uint16_t>((*this)(row, col, plane) * 65535.0);
}

std::unique_ptr<dng_image> Pixels::ToImage(PixelType pixelType) const {
  auto image = std::make_unique<zv_image>(area, planes, pixelType);
  image->Put(BufferOver(*this));
  return image;
}

std::unique_ptr<dng_image> ImageOf(const dng_rect& bounds, uint32_t planes, PixelType pixelType,
                                   const SampleFunction& function) {
  return Pixels(bounds, planes, function).ToImage(pixelType);
}

double MaxDifference(const Pixels& a, const SampleFunction& b) {
  double largest = 0;
  ForEachDifference(a, b, [&](double difference) { largest = std::max(largest, difference); });
  return largest;
}

double PSNR(const Pixels& a, const SampleFunction& b) {
  double squares = 0;
  ForEachDifference(a, b, [&](double difference) { squares += Square(difference); });
  // The peak is 1.0: a steady difference of 0.01 gives 40 dB, and the floor of 1e-20 holds equal
  // pictures at 200 dB.
  return -10 * std::log10(std::max(squares / static_cast<double>(a.samples.size()), 1e-20));
}

void WritePicture(const std::filesystem::path& path, const Pixels& pixels) {
  std::string bytes = std::string(pixels.planes == 1 ? "P5 " : "P6 ") + std::to_string(pixels.area.W()) + " " +
                      std::to_string(pixels.area.H()) + " 65535\n";
  for (const float sample : pixels.samples) {
    const auto level = RoundTo<uint16_t>(sample * 65535.0);
    bytes += {static_cast<char>(level >> 8), static_cast<char>(level)};
  }
  WriteFile(path, bytes);
  // The prefix names the format because the extension says what the file is to become, not what it
  // holds now; convert then overwrites it.
  if (path.extension() != ".ppm" && path.extension() != ".pgm") Convert({"pnm:" + path.string(), path});
}

Pixels ReadPicture(const std::filesystem::path& path, const std::vector<std::string>& operators) {
  std::vector<std::string> arguments = {path};
  arguments.insert(arguments.end(), operators.begin(), operators.end());
  arguments.insert(arguments.end(), {"-strip", "-depth", "16", "ppm:-"});
  std::istringstream stream(Convert(arguments));

  std::string magic;
  // One whitespace byte ends the header; get() takes it, or the samples would be read one byte
  // off.
  uint32_t width = 0, height = 0, maximum = 0;
  (stream >> magic >> width >> height >> maximum).get();
  return {dng_rect::OfSize(height, width), 3, [&](int32_t, int32_t, uint32_t) {
            // The high byte is read in a statement of its own, because the operands of + have no
            // fixed order of evaluation.
            const int high = stream.get();
            return (high * 256 + stream.get()) / 65535.0;
          }};
}

}  // namespace test
