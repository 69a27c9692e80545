#pragma once

#include <string>

struct zv_config;

/// Starts the engine's services, for the life of the process, with a copy of the configuration or with the defaults.
/// A second call raises kErrorProgram. After a failure the engine is not started, and the call may be repeated.
void InitializeEngine(const zv_config* config = nullptr);

/// The trained auto tone's version as the engine start read it, "1.12"; empty before the start.
const std::string& ToneRendererVersionText();
