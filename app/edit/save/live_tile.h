#pragma once

#include <QString>

/// The last few saved pictures, as the application's tile shows them.
namespace Kiravo::LiveTile {

/// The long side of the pictures, in pixels.
inline constexpr int kPictureSize = 1024;

/// A path in the tile's folder that is still free, named like `savedPath`.
QString NewPicturePath(const QString& savedPath);

/// Adds the picture at a path from `NewPicturePath`. The oldest makes way when the tile is full, and is deleted.
void UpdateLiveTile(const QString& path);

}  // namespace Kiravo::LiveTile
