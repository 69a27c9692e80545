#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/styles/style.h"

class zv_style_manager;
struct zv_params;

/// The strip of looks: the built-in ones, and after them the user's.
class KvoLookList {
 public:
  struct Entry {
    std::string fName;
    int32_t fGroup = 0;
    zv_style fStyle = {};  ///< Invalid until it has been read, and for a look whose file is missing.
    int32_t fPercent = 100;
  };

  KvoLookList();
  ~KvoLookList();

  const std::vector<Entry>& Entries() const { return fEntries; }
  /// Null outside the list.
  Entry* Find(int32_t index);

  /// Binds the built-in entries to their styles, and lists the user's looks anew.
  void Initialize();
  void ResetAmounts();
  void DeleteCustomLook(int32_t index);
  static int32_t CountCustomLooks();

  /// 0 unless one of the looks is applied.
  int32_t GetCurrentLookIndex(const zv_params& params, const zv_negative& negative) const;

 private:
  void BindBuiltInLooks();
  void AppendCustomLooks();

  std::vector<Entry> fEntries;
  std::unique_ptr<zv_style_manager> fStyleManager;
};

/// The content of a file for the user's looks folder.
std::string MakeCustomLookPacket(const zv_params& params, const zv_negative& negative);

/// An entry without a style, like the first of each group after the first, takes the look off.
void ApplyLook(zv_params& params, const zv_negative& negative, const KvoLookList::Entry& look);
