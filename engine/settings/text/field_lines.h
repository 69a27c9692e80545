#pragma once

// Several records are stored as lines of the form "key = value, key = value". The printer and the scanner have the same
// operations, so that a record can describe its lines once, in a template, for both directions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/text/numbers.h"
#include "foundation/text/string.h"

/// Builds one line.
class zv_field_printer {
 public:
  template <class T>
  zv_field_printer& Number(std::string_view key, T value, int decimals = 6) {
    if constexpr (std::is_floating_point_v<T>) {
      return Word(key, FormatFixed(value, decimals));
    } else {
      return Word(key, FormatInteger(static_cast<int64_t>(value)));
    }
  }

  zv_field_printer& Word(std::string_view key, std::string_view word);

  const std::string& Text() const { return fText; }

 private:
  std::string fText;
};

/// Reads one line. The first field that does not match ends the scan: it and all later targets keep their values.
/// Numbers that are not finite, or do not fit their target, do not match.
class zv_field_scanner {
 public:
  static constexpr size_t kMaxWordLength = 255;

  explicit zv_field_scanner(std::string_view line) : fRest(line) {}

  template <class T>
  zv_field_scanner& Number(std::string_view key, T& value, int /*decimals*/ = 6) {
    if (!SkipKey(key)) return *this;
    const auto number = ScanNumber<std::conditional_t<std::is_floating_point_v<T>, T, int32_t>>(fRest);
    if constexpr (std::is_same_v<T, int16_t>) {
      if (number && !std::in_range<T>(*number)) return Finish(false);
    }
    if (number) value = static_cast<T>(*number);
    return Finish(number.has_value());
  }

  /// Everything up to the next white space.
  zv_field_scanner& Word(std::string_view key, std::string& word);
  zv_field_scanner& Letters(std::string_view key, std::string& word);

  /// How many fields have been read.
  uint32_t Count() const { return fCount; }

 private:
  bool SkipKey(std::string_view key);
  zv_field_scanner& ScanRun(std::string_view key, std::string& word, bool (*belongs)(char));
  zv_field_scanner& Finish(bool matched);

  std::string_view fRest;
  uint32_t fCount = 0;
  bool fStopped = false;
};

/// Appends a line to a list for each call of `Line`, whose argument names the fields.
class zv_line_printer {
 public:
  explicit zv_line_printer(dng_string_list& lines) : fLines(lines) {}

  template <class Fields>
  void Line(Fields fields) {
    zv_field_printer printer;
    fields(printer);
    fLines.Append(printer.Text());
  }

 private:
  dng_string_list& fLines;
};

/// Consumes a line of a list for each call of `Line`. Beyond the end there are only empty lines.
class zv_line_scanner {
 public:
  explicit zv_line_scanner(const dng_string_list& lines) : fLines(lines) {}

  template <class Fields>
  void Line(Fields fields) {
    zv_field_scanner scanner(Peek());
    Skip();
    fields(scanner);
  }

  std::string_view Peek() const { return LinesLeft() > 0 ? fLines[fNext].View() : std::string_view(); }
  void Skip() { fNext += LinesLeft() > 0 ? 1 : 0; }
  uint32_t LinesLeft() const { return fLines.Count() - fNext; }

 private:
  const dng_string_list& fLines;
  uint32_t fNext = 0;
};
