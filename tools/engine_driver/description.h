#pragma once

#include <string>

namespace driver {

/// What the engine's readers find in a file, beyond what the editor tells of it: the white balance as shot, as
/// "as shot R B" (red and blue multipliers over green, "as shot -" when the file records none), and the camera profile
/// that the picture gets, with whether its matrices were measured for the camera or borrowed from another model.
std::string DescribeRawFile(const std::string& path);

}  // namespace driver
