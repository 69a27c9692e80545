#pragma once

#include <string_view>

/// The engine's version, "major.minor.patch".
std::string_view EngineVersion();
