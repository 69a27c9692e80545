#pragma once

#include <string>
#include <string_view>

enum class Scrambling { kScramble, kUnscramble };

/// Keeps the names of unannounced cameras from showing in the library's text. It is no protection for anything else.
/// Only the codes 32 to 127 change.
std::string ScrambleString(std::string_view text, Scrambling direction);
