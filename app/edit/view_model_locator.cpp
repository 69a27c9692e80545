/*
 * Registers how the editing service and the edit page's view model are made; the view model's
 * factory fetches the service from the same locator when it runs.
 */
#include "edit/view_model_locator.h"

#include "platform/service_locator.h"

namespace Kiravo {

KvoServiceLocator::KvoServiceLocator() {
  ServiceLocator::Default().Register<IImageEditService>(CreateImageEditService);
}

ViewModelLocatorDummy::ViewModelLocatorDummy() {
  // Needed only for what its constructor registers.
  const KvoServiceLocator services;
  ServiceLocator::Default().Register<EditPageViewModel>(
      [] { return std::make_shared<EditPageViewModel>(Service<IImageEditService>()); });
}

EditPageViewModel* ViewModelLocatorDummy::EditPage() const { return &Service<EditPageViewModel>(); }

}  // namespace Kiravo
