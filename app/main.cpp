#include <QCommandLineParser>

#include "platform/application.h"
#include "platform/single_instance.h"
#include "shell/app.h"
#include "shell/kiravo_types.h"

int main(int argc, char** argv) {
  using namespace Kiravo;

  // The web engine of the sign-in dialog draws through the window's graphics context, which it can share only if
  // that is settled before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const Application process(argc, argv);
  App::ConfigureProcess();

  QCommandLineParser commandLine;
  commandLine.setApplicationDescription("Kiravo, a photo editor.");
  commandLine.addPositionalArgument("picture", "The picture to open.", "[picture]");
  commandLine.addHelpOption();
  commandLine.addVersionOption();
  commandLine.process(process);
  const QStringList arguments = App::ResolveArguments(commandLine.positionalArguments());

  SingleInstance instance;
  if (instance.HandOver(arguments)) return EXIT_SUCCESS;

  App app(KiravoTypes());
  QObject::connect(&instance, &SingleInstance::ArgumentsReceived, &app, &App::Activate);
  app.Activate(arguments);
  return QApplication::exec();
}
