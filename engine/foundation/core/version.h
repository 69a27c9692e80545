#pragma once

#include <string_view>

inline constexpr std::string_view kEngineName = "Velmora";

/// The engine's version, "major.minor.patch".
std::string_view EngineVersion();
