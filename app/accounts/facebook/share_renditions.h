#pragma once

#include <QString>

namespace Kiravo {

/// The rendition that a share to Facebook sends.
inline constexpr char kShareRendition[] = "2048_Edited";

/// 32 lower-case hexadecimal digits and "_": the id of a share, which also names its files.
bool IsShareId(const QString& shareId);
/// A new share id.
QString MakeShareId();

/// The folder of the share renditions, ending with a separator.
QString ShareRenditionFolder();
/// The file of a rendition of a share; the folder alone for a name that is no rendition or an id that is no share id.
QString GetShareRenditionPath(const QString& shareId, const QString& renditionName);
/// Deletes the renditions of a finished share in the background. "Edited" and "Full_Edited" stay.
void DeleteShareRenditionFiles(const QString& shareId);
/// Deletes one file in the background; a file that is not there is no failure.
void DeleteShareFileAsync(const QString& path);

/// A notice with a bold title and a line of text, and a picture when one is given.
void ShowToastWithImage(const QString& title, const QString& body, const QString& imagePath = {});

}  // namespace Kiravo
