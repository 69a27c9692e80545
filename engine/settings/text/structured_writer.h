#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class dng_local_string;
class dng_string_list;

/// Closes a level of a structured reader or writer when it is destroyed.
class zv_structured_pop {
 public:
  virtual ~zv_structured_pop() = default;
};

using zv_structured_scope = std::unique_ptr<zv_structured_pop>;

/// Takes nested structures and arrays of named fields.
class zv_structured_writer {
 public:
  virtual ~zv_structured_writer() = default;

  [[nodiscard]] virtual zv_structured_scope BeginArray(std::string_view name) = 0;
  /// Items count from 1.
  [[nodiscard]] virtual zv_structured_scope BeginArrayItem(uint32_t index) = 0;
  [[nodiscard]] virtual zv_structured_scope BeginStruct(std::string_view name) = 0;

  virtual void SetString(std::string_view name, std::string_view text) = 0;
  virtual void SetLocalizedString(std::string_view name, const dng_local_string& text) = 0;
  virtual void SetStringList(std::string_view name, const dng_string_list& list, bool unordered) = 0;
  virtual void SetReal(std::string_view name, double value) = 0;
  virtual void SetInteger(std::string_view name, int32_t value) = 0;
  virtual void SetBoolean(std::string_view name, bool value) = 0;
};
