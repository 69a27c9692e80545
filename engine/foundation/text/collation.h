#pragma once

#include <string_view>

/// -1, 0 or 1 in dictionary order, the same in every locale: punctuation, digits, then letters. Accents and then case
/// decide only between texts that are otherwise equal. Full-width forms count as their ASCII originals.
int CollateUTF8(std::string_view a, std::string_view b, bool digitsAsNumbers);
