#pragma once

class HuxProfile;

/// Whether two profiles convert colours alike, to about 2 % of a channel or 2 delta E, whatever their bytes. The usual
/// approximations of sRGB all count as sRGB, and likewise for ColorMatch. The answer is remembered in `b`.
bool ProfilesEquivalent(const HuxProfile& a, const HuxProfile& b);
