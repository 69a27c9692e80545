#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/platform/file_system.h"

/// The engine's tuning, from the files "FQOPTIONS*.TXT" of a folder. For any number of threads.
///
/// A line is a comment (`# ...`), a key with a number or a quoted text, `if [!]symbol`, or `endif`. With the key
/// "showLoadingOptions" on, every key read after it is logged as it is set.
class fq_options {
 public:
  using Value = std::variant<int32_t, std::string>;

  /// Takes the first three option files by name; false if there is none. A define is "-Dkey=value", and overrides them.
  bool Init(const zv_directory& folder, std::string_view identity, std::span<const std::string> defines = {});

  /// Reads all the files again, in order, if any has changed. Keys are never forgotten. Raises kErrorProgram for
  /// blocks that do not pair up.
  void Refresh(bool force = false);
  /// Grows with every refresh that read the files.
  int32_t Generation() const;

  std::optional<Value> Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key).has_value(); }
  /// 0 for an absent key and for a text.
  int32_t GetInt(std::string_view key) const;
  bool GetBool(std::string_view key) const { return GetInt(key) != 0; }

  std::string Identity() const;

 private:
  struct Slot {
    zv_file file;
    int64_t stamp = 0;
  };

  void ParseFile(const zv_file& file);
  void ApplyDefine(std::string_view define);
  /// With "showLoadingOptions" on, logs the key and its value.
  void Set(std::string_view key, Value value);

  mutable std::mutex fMutex;
  std::map<std::string, Value, std::less<>> fValues;
  std::set<std::string, std::less<>> fSymbols;
  std::vector<Slot> fSlots;
  std::vector<std::string> fDefines;
  std::string fIdentity;
  int32_t fGeneration = 1;
};
