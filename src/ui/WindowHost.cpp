#include "ui/WindowHost.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/SaveFileSystem.h"
#include "platform/System.h"

namespace wakegen {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WindowHost::WindowHost(QWidget& window, const FieldBoxes& fields, QPushButton& button)
    : window_(window), fields_(fields), button_(button) {}

std::string WindowHost::FieldText(Field field) {
  return fields_[static_cast<std::size_t>(field)]->text().toStdString();
}

void WindowHost::SetCaption(std::string_view caption) {
  button_.setText(FromView(caption));
  // The run does not go back to the event loop between its steps: paint now.
  button_.repaint();
}

std::optional<std::string> WindowHost::InputBox(std::string_view message) {
  QInputDialog dialog(&window_);
  dialog.setWindowTitle(QCoreApplication::applicationName());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(FromView(message));
  dialog.setTextValue(QString());
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.textValue().toStdString();
}

void WindowHost::ReportFailure(std::string_view message) {
  QMessageBox::critical(&window_, QCoreApplication::applicationName(), FromView(message));
}

std::unique_ptr<FileSystemObject> WindowHost::CreateFileSystem() {
  return std::make_unique<SaveFileSystem>();
}

MemoryLimit WindowHost::MemoryBudget() { return MemoryBudgetBytes(); }

}  // namespace wakegen
