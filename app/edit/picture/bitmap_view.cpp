/*
 * Hands a picture to the scene graph as one textured node. SetBitmap marks the texture stale and
 * asks for a repaint; updatePaintNode then uploads it, while a mere change of size keeps the
 * texture.
 */
#include "edit/picture/bitmap_view.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace Kiravo {

void BitmapView::SetBitmap(const QImage& bitmap) {
  fBitmap = bitmap;
  fTextureIsStale = true;
  update();
  emit BitmapChanged();
}

QSGNode* BitmapView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
  // Owned here until released, so returning null for an empty picture also deletes the old node.
  std::unique_ptr<QSGImageNode> node(static_cast<QSGImageNode*>(oldNode));
  if (fBitmap.isNull()) return nullptr;
  // The flag is cleared even when there is no node yet.
  if (std::exchange(fTextureIsStale, false) || !node) {
    node.reset(window()->createImageNode());
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(fBitmap));
    node->setSourceRect(QRectF({}, node->texture()->textureSize()));
    node->setFiltering(QSGTexture::Linear);
  }
  node->setRect(boundingRect());
  return node.release();
}

void BitmapView::geometryChange(const QRectF& geometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(geometry, oldGeometry);
  update();
}

}  // namespace Kiravo
