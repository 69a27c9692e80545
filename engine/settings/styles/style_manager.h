#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/core/memory.h"
#include "settings/styles/style.h"
#include "settings/styles/style_view.h"

class dng_host;
struct zv_favorite_styles_list;

struct zv_style_list_entry {
  zv_style fStyle;  ///< Of a file, only the summary that the index holds: enough to name and to sort it.
  bool fFromFile = false;
  bool fFavorite = false;
};

/// Every style that suits one picture, arranged for browsing. For one thread at a time.
class zv_style_manager : dng_uncopyable {
 public:
  explicit zv_style_manager(zv_style_manager_setup setup = {}) : fSetup(std::move(setup)) {}
  virtual ~zv_style_manager() = default;

  /// Only the first call does anything.
  void Initialize(dng_host& host);
  /// Picks up files that have come, gone or changed. Style indices change with it.
  void Refresh();

  const zv_style_manager_setup& Setup() const { return fSetup; }
  /// Such as "en-US".
  const dng_string& Language() const { return fLanguage; }
  const std::vector<zv_style_list_entry>& Entries() const { return fEntries; }
  const zv_style_view& View(StyleViewKind kind) const { return fViews[static_cast<size_t>(kind)]; }

  /// The whole style; its file is read when it is first asked for. Raises kErrorProgram for an index out of range.
  zv_style GetStyle(int32_t styleIndex) const;

  /// The text to show for a key of the form "$$$/path=default text".
  virtual dng_string Localize(std::string_view key) const;

 private:
  void BuildEntries();

  zv_style_manager_setup fSetup;
  dng_string fLanguage;
  std::shared_ptr<const zv_favorite_styles_list> fFavorites;  ///< Null until initialised.
  std::vector<zv_style_list_entry> fEntries;
  std::array<zv_style_view, kStyleViewCount> fViews;
};
