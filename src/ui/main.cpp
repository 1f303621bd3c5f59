#include <QApplication>

#include "platform/System.h"
#include "ui/Form1.h"

int main(int argc, char** argv) {
  wakegen::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wakegen"));
  QApplication::setApplicationVersion(QStringLiteral(WAKEGEN_VERSION));
  wakegen::Form1 window;
  window.show();
  return QApplication::exec();
}
