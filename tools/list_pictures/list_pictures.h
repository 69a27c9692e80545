#pragma once

#include <QDir>
#include <QImage>

#include <string>

#include "engine_driver/client.h"

namespace list_pictures {

/// Twice the side of a category's picture in its header, for screens at 200%.
inline constexpr int kCategorySide = 80;

/// Raises std::runtime_error if the picture cannot be written. JPEG files take the quality, PNG files ignore it.
QString Written(const QImage& picture, const QString& path, int quality = -1);
/// The picture that the engine rendered, whose pixels are in its order: blue, green, red, unused.
QImage Opaque(const driver::Bitmap& bitmap);
/// Averages, with the colours weighted by their opacity.
QImage Reduced(const QImage& picture, int side);
/// Opens a picture in the engine, or raises std::runtime_error.
void Open(driver::Client& engine, const QString& picture);
/// The position of the item of that name in one of the engine's lists, or std::runtime_error.
int32_t FindItem(driver::Client& engine, Velmora::FQManagerUtils::KVOPREVIEWTYPE list, const std::string& name);

/// FOLDER/BorderOverlays/<name>.png and FOLDER/BordersThumbs/<group>.png; the scratch folder holds the engine's inputs.
void DrawFrames(driver::Client& engine, const QDir& folder, const QDir& scratch);
/// FOLDER/LooksThumbs/ and FOLDER/AdjustmentsThumbs/, a picture for each category, named as the lists ask.
void DrawCategories(driver::Client& engine, const QDir& folder, const QDir& scratch);

}  // namespace list_pictures
