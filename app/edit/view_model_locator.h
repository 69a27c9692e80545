#pragma once

#include "edit/edit_page_view_model.h"

namespace Kiravo {

/// Making one registers the editing service.
class KvoServiceLocator : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  KvoServiceLocator();
};

/// Leads to the edit page's view model, which is made at the first request.
class ViewModelLocatorDummy : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Kiravo::EditPageViewModel* editPage READ EditPage CONSTANT)

 public:
  ViewModelLocatorDummy();

  EditPageViewModel* EditPage() const;
};

}  // namespace Kiravo
