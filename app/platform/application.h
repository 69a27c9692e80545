#pragma once

#include <QApplication>

namespace Kiravo {

/// The process's application object. What a handler throws into the event loop, be it a slot, a timer or an event
/// handler connected in C++, ends at `notify`, which logs and reports it as an unhandled error of what was running;
/// the loop goes on with the next event.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace Kiravo
