#pragma once

#include <QString>

namespace Kiravo {

/// The file name of the rendition that other applications are given.
inline constexpr char kEditedRendition[] = "Edited.jpg";

/// Begins the names of the files of one share.
QString MakeShareRenditionName();

/// The path of a share's files up to their own names. Their folder is created on demand.
QString GetShareImagePath(const QString& shareRenditionName);

}  // namespace Kiravo
