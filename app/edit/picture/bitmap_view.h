/*
 * Declares a Qt Quick item whose picture is set as a property and reaches the screen through
 * updatePaintNode.
 */
#pragma once

#include <QImage>
#include <QQuickItem>

namespace Kiravo {

/// Draws a picture from memory, stretched to its own size.
class BitmapView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage bitmap READ Bitmap WRITE SetBitmap NOTIFY BitmapChanged)
  Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY BitmapChanged)

 public:
  // Without this flag Qt Quick never calls updatePaintNode, and nothing is drawn.
  BitmapView() { setFlag(ItemHasContents); }

  QImage Bitmap() const { return fBitmap; }
  void SetBitmap(const QImage& bitmap);
  bool IsEmpty() const { return fBitmap.isNull(); }

 signals:
  void BitmapChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& geometry, const QRectF& oldGeometry) override;

 private:
  QImage fBitmap;
  // Set with each new bitmap and cleared once its texture is made, so resizing does not upload the
  // picture again.
  bool fTextureIsStale = false;
};

}  // namespace Kiravo
