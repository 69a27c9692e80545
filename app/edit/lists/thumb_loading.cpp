#include "edit/lists/thumb_loading.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

void ReloadPreviews(ToolContext& context, const ThumbList& list) {
  const int size = qRound(kThumbnailSize * context.Picture()->devicePixelRatio);
  const int count = int(list.Items().size());
  context.Queue().Post([=, type = list.Type()](IImageEditService& engine) {
    for (const KvoViewPreviewType each : {LOOKS, ADJUST, BORDER}) engine.CancelPreviews(each);
    // These items are made from the present edits; the looks stay what they are.
    if (type != LOOKS) engine.InitializePreviewItems(type);
    engine.RenderPreviews(size, 0, count, type);
  });
}

}  // namespace

void LoadThumbList(ToolContext& context, ThumbList& list, std::function<void()> then) {
  if (list.IsBuilt()) {
    then();
    ReloadPreviews(context, list);
    return;
  }
  const auto read = [type = list.Type()](IImageEditService& engine) {
    // The looks are not known before they are initialised.
    if (type == LOOKS) engine.InitializePreviewItems(type);
    return ReadCatalogue(engine, type);
  };
  context.Queue().Ask(read, [&context, &list, then = std::move(then)](const std::vector<CatalogueEntry>& catalogue) {
    if (!context.HasPicture()) return;
    if (!list.IsBuilt()) list.Build(catalogue);
    then();
    ReloadPreviews(context, list);
  });
}

}  // namespace Kiravo
