#pragma once

#include <span>
#include <string>
#include <string_view>

#include "api/client/options.h"

/// The options of this process.
fq_options& ClientOptions();

/// Reads the options and starts the engine, once. False without an identity or an options file, and for good after a
/// start that failed; raises for an options file that is malformed.
bool fq_Initialize(std::string_view identity, std::span<const std::string> defines = {});

/// Open and close one use of the engine. fq_Begin raises kErrorProgram unless the engine runs or can be started.
void fq_Begin();
void fq_End();
