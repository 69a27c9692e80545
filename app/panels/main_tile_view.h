/*
 * A tile whose title, caption and icon path are set from markup, with its looks and behaviour
 * loaded from a markup file of its own.
 */
#pragma once

#include "xaml/user_control.h"

namespace Kiravo {

/// One of the large buttons of the main page.
class MainTileView : public Kiravo::UserControl {
  Q_OBJECT
  Q_PROPERTY(QString tileTitle MEMBER fTileTitle NOTIFY TileTitleChanged)
  Q_PROPERTY(QString tileCaption MEMBER fTileCaption NOTIFY TileCaptionChanged)
  Q_PROPERTY(QString tileIconImagePath MEMBER fTileIconImagePath NOTIFY TileIconImagePathChanged)

 public:
  MainTileView() { InitializeComponent("panels/main_tile_view.qml"); }

 signals:
  void Tapped();
  void TileTitleChanged();
  void TileCaptionChanged();
  void TileIconImagePathChanged();

 private:
  // The properties write these fields themselves and emit the change signal; C++ code that assigns
  // one directly must emit it too.
  QString fTileTitle;
  QString fTileCaption;
  QString fTileIconImagePath;
};

struct MainTileViewByMarkup {
  KIRAVO_MARKUP_CONTROL(MainTileView);
};

}  // namespace Kiravo
