// Turns boosted cascades of Haar-like features, as stored in the XML files of Debian's opencv-data, into C++ tables of
// the eye detector. Usage: cascade_converter OUTPUT.inc NAME FILE.xml [NAME FILE.xml ...]
//
// A stump of the file sends a feature value below its threshold to its first leaf, else to its second. The value is
// the sum of the rectangles' pixel sums, each times its weight, over the area of the window without its one-pixel
// border, and the threshold is in units of the standard deviation of that inner window.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Rect {
  int x, y, w, h;
  float weight;
};
struct Stump {
  int feature;
  float threshold, below, above;
};
struct Stage {
  size_t first, count;
  float threshold;
};
struct Cascade {
  int width = 0, height = 0;
  std::vector<Stage> stages;
  std::vector<Stump> stumps;
  std::vector<std::vector<Rect>> features;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// The text between <tag> and </tag> from `from` on; moves `from` past it.
std::string_view Element(std::string_view text, std::string_view tag, size_t& from, size_t end) {
  const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
  const size_t start = text.find(open, from);
  if (start == std::string_view::npos || start >= end) return {};
  const size_t stop = text.find(close, start);
  if (stop == std::string_view::npos) throw std::runtime_error("unclosed <" + std::string(tag) + ">");
  from = stop + close.size();
  return text.substr(start + open.size(), stop - start - open.size());
}

std::vector<double> Numbers(std::string_view text) {
  std::vector<double> numbers;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    if (at == end) break;
    double value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc())
      throw std::runtime_error("not a number: " + std::string(at, std::min<size_t>(20, end - at)));
    numbers.push_back(value);
    at = next;
  }
  return numbers;
}

int Integer(std::string_view text) {
  const std::vector<double> numbers = Numbers(text);
  if (numbers.size() != 1) throw std::runtime_error("expected one number");
  return static_cast<int>(numbers[0]);
}

Cascade Parse(const std::string& text) {
  Cascade cascade;
  size_t at = 0;
  const size_t all = text.size();
  if (Element(text, "featureType", at, all) != "HAAR") throw std::runtime_error("not a Haar cascade");
  cascade.height = Integer(Element(text, "height", at, all));
  cascade.width = Integer(Element(text, "width", at, all));

  size_t stagesAt = text.find("<stages>", at);
  const size_t stagesEnd = text.find("</stages>", stagesAt);
  if (stagesAt == std::string::npos || stagesEnd == std::string::npos) throw std::runtime_error("no stages");
  while (true) {
    const std::string_view threshold = Element(text, "stageThreshold", stagesAt, stagesEnd);
    if (threshold.empty()) break;
    const size_t next = std::min(text.find("<stageThreshold>", stagesAt), stagesEnd);
    Stage stage{cascade.stumps.size(), 0, static_cast<float>(Numbers(threshold).at(0))};
    while (true) {
      const std::string_view nodes = Element(text, "internalNodes", stagesAt, next);
      if (nodes.empty()) break;
      const std::vector<double> node = Numbers(nodes);
      const std::vector<double> leaves = Numbers(Element(text, "leafValues", stagesAt, next));
      if (node.size() != 4 || leaves.size() != 2) throw std::runtime_error("only stumps are supported");
      cascade.stumps.push_back({static_cast<int>(node[2]), static_cast<float>(node[3]), static_cast<float>(leaves[0]),
                                static_cast<float>(leaves[1])});
      ++stage.count;
    }
    cascade.stages.push_back(stage);
  }

  size_t featuresAt = text.find("<features>", stagesEnd);
  const size_t featuresEnd = text.find("</features>", featuresAt);
  if (featuresAt == std::string::npos || featuresEnd == std::string::npos) throw std::runtime_error("no features");
  const size_t tilted = text.find("<tilted>1</tilted>", featuresAt);
  if (tilted < featuresEnd) throw std::runtime_error("tilted features are not supported");
  while (true) {
    const std::string_view rects = Element(text, "rects", featuresAt, featuresEnd);
    if (rects.empty()) break;
    std::vector<Rect>& feature = cascade.features.emplace_back();
    for (size_t inner = 0;;) {
      const std::string_view item = Element(rects, "_", inner, rects.size());
      if (item.empty()) break;
      const std::vector<double> v = Numbers(item);
      if (v.size() != 5) throw std::runtime_error("a rectangle has five numbers");
      feature.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[4])});
    }
    if (feature.empty() || feature.size() > 3) throw std::runtime_error("a feature has one to three rectangles");
  }
  for (const Stump& stump : cascade.stumps) {
    if (stump.feature < 0 || size_t(stump.feature) >= cascade.features.size()) throw std::runtime_error("bad feature");
  }
  return cascade;
}

/// Enough digits that the float reads back exactly.
std::string Float(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  std::string number(text, end);
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  return number + "f";
}

void Write(std::ostream& out, const std::string& name, const Cascade& cascade, const std::string& source) {
  out << "// " << name << ": converted from " << source << ".\n";
  size_t rectCount = 0;
  out << "inline constexpr CascadeRect " << name << "Rects[] = {\n";
  for (const std::vector<Rect>& feature : cascade.features) {
    for (const Rect& r : feature) {
      out << "    {" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ", " << Float(r.weight) << "},\n";
    }
  }
  out << "};\ninline constexpr CascadeFeature " << name << "Features[] = {\n";
  for (const std::vector<Rect>& feature : cascade.features) {
    out << "    {" << rectCount << ", " << feature.size() << "},\n";
    rectCount += feature.size();
  }
  out << "};\ninline constexpr CascadeStump " << name << "Stumps[] = {\n";
  for (const Stump& s : cascade.stumps) {
    out << "    {" << s.feature << ", " << Float(s.threshold) << ", " << Float(s.below) << ", " << Float(s.above)
        << "},\n";
  }
  out << "};\ninline constexpr CascadeStage " << name << "Stages[] = {\n";
  for (const Stage& s : cascade.stages)
    out << "    {" << s.first << ", " << s.count << ", " << Float(s.threshold) << "},\n";
  out << "};\ninline constexpr CascadeTable " << name << "{" << cascade.width << ", " << cascade.height << ", " << name
      << "Rects, " << name << "Features, " << name << "Stumps, " << name << "Stages};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::cerr << "usage: cascade_converter OUTPUT.inc NAME FILE.xml [NAME FILE.xml ...]\n";
    return 2;
  }
  try {
    std::ostringstream out;
    out << "// Made by cascade_converter at build time; do not edit.\n\n";
    for (int i = 2; i < argc; i += 2) Write(out, argv[i], Parse(ReadFile(argv[i + 1])), argv[i + 1]);
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "cascade_converter: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
