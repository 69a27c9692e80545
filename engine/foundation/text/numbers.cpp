/*
 * Reads and writes numbers with std::from_chars and std::to_chars. ParseNumber builds on
 * ScanNumber and checks what the latter leaves over. The formatting functions share one fixed
 * buffer size, so precision is clamped before it gets there; integers and hex digits also share
 * the padding.
 */
#include "foundation/text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "foundation/text/ascii.h"

namespace {

constexpr int kMaxPrecision = 100;

template <class... Arguments>
std::string ToChars(Arguments... arguments) {
  char buffer[320 + kMaxPrecision];  // The largest double has 309 digits before the point.
  // The error code can be ignored because the buffer holds the longest result: 309 digits, a
  // point, 100 decimals and a sign.
  return {buffer, std::to_chars(buffer, std::end(buffer), arguments...).ptr};
}

std::string PaddedDigits(uint64_t value, int base, int minDigits) {
  std::string digits = ToChars(value, base);
  // The signed size lets a negative minimum compare correctly and add nothing.
  if (std::ssize(digits) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return digits;
}

}  // namespace

template <class T>
std::optional<T> ScanNumber(std::string_view& text) {
  std::string_view rest = text;
  while (!rest.empty() && IsWhiteSpace(rest.front())) rest.remove_prefix(1);
  // std::from_chars accepts no plus sign, so it is dropped here. It stays before a minus, so that
  // "+-5" fails.
  if (rest.size() > 1 && rest[0] == '+' && rest[1] != '-') rest.remove_prefix(1);

  T value{};
  const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // std::from_chars accepts "inf" and "nan" as text.
    if (!std::isfinite(value)) return std::nullopt;
  }
  // The caller's text is assigned here, after the last check, so a failure leaves it as it was.
  text = rest.substr(static_cast<size_t>(next - rest.data()));
  return value;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  const auto value = ScanNumber<T>(text);
  // "12 " passes and "12x" does not. If the scan failed, value is already empty.
  return TrimWhiteSpace(text).empty() ? value : std::nullopt;
}

// The templates are defined in this file, so a type missing from these lists fails to link.
template std::optional<int32_t> ScanNumber(std::string_view&);
template std::optional<uint32_t> ScanNumber(std::string_view&);
template std::optional<int64_t> ScanNumber(std::string_view&);
template std::optional<uint64_t> ScanNumber(std::string_view&);
template std::optional<float> ScanNumber(std::string_view&);
template std::optional<double> ScanNumber(std::string_view&);

template std::optional<int32_t> ParseNumber(std::string_view);
template std::optional<uint32_t> ParseNumber(std::string_view);
template std::optional<int64_t> ParseNumber(std::string_view);
template std::optional<uint64_t> ParseNumber(std::string_view);
template std::optional<float> ParseNumber(std::string_view);
template std::optional<double> ParseNumber(std::string_view);

std::string FormatFixed(double value, int decimals, FixedFormat format) {
  std::string text = ToChars(std::abs(value), std::chars_format::fixed, std::clamp(decimals, 0, kMaxPrecision));
  // Without a point the zeros belong to the whole number, and 100 would shrink to 1.
  if (format.trimZeros && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // -0.004 with two decimals has become "0.00" here and gets neither sign.
  if (text.find_first_not_of("0.") == std::string::npos) return text;
  return value < 0 ? '-' + text : format.plusSign ? '+' + text : text;
}

std::string FormatGeneral(double value, int significantDigits) {
  return ToChars(value, std::chars_format::general, std::clamp(significantDigits, 1, kMaxPrecision));
}

std::string FormatShortest(double value) { return ToChars(value); }

std::string FormatInteger(int64_t value, int minDigits) {
  const auto bits = static_cast<uint64_t>(value);
  // Subtracting in unsigned arithmetic gives the magnitude even of the lowest int64_t, which
  // cannot be negated. The sign is not counted in the padding: -5 with three digits is "-005".
  return value < 0 ? '-' + PaddedDigits(0 - bits, 10, minDigits) : PaddedDigits(bits, 10, minDigits);
}

std::string FormatHex(uint64_t value, int minDigits) {
  std::string digits = PaddedDigits(value, 16, minDigits);
  std::ranges::transform(digits, digits.begin(), ToUpper);
  return digits;
}
