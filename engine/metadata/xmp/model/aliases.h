#pragma once

#include <string>
#include <string_view>

#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/node.h"
#include "metadata/xmp/model/path.h"

/// The actual property for which an alias stands.
struct XMP_Alias {
  std::string fSchema;
  std::string fName;  ///< Qualified.
  /// When not 0, the alias is one item of an array of this form: the x-default text, or else the first.
  XMP_Options fArrayForm = 0;

  XPathStep ItemStep() const;
};

class XMP_AliasTable {
 public:
  /// Chains are shortened, so that no alias ever stands for another.
  void DefineAlias(std::string_view aliasSchema, std::string_view aliasName, std::string_view actualSchema,
                   std::string_view actualName, XMP_Options arrayForm);

  const XMP_Alias* Find(std::string_view qualifiedName) const;
  const XMP_StringMap<XMP_Alias>& All() const { return fAliases; }

 private:
  XMP_StringMap<XMP_Alias> fAliases;
};

const XMP_AliasTable& StandardAliases();
