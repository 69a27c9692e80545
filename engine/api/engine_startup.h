#pragma once

#include <string>

struct zv_config;

/// Starts the engine's services, for the life of the process, with a copy of the configuration or with the defaults.
/// A second call raises kErrorProgram. After a failure the engine is not started, and the call may be repeated.
void InitializeEngine(const zv_config* config = nullptr);

/// Fills in the tables through which the lower layers reach what the higher ones define, such as how a render's pipe
/// is built. InitializeEngine does it first; a program that uses the engine's parts without starting it, as the tests
/// do, calls it itself. Later calls do nothing.
void ConnectEngineLayers();

/// The trained auto tone's version as the engine start read it, "1.12"; empty before the start.
const std::string& ToneRendererVersionText();
