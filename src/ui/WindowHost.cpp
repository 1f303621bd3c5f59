#include "ui/WindowHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <optional>
#include <system_error>

#include "generator/DocumentProcedures.h"
#include "output/WorkerThread.h"
#include "platform/SaveFileSystem.h"
#include "platform/System.h"
#include "ui/RunProgress.h"

namespace wakegen {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WindowHost::WindowHost(QWidget& window, const FieldBoxes& fields, QPushButton& button)
    : window_(window), fields_(fields), button_(button) {}

void WindowHost::SetPrompts(PromptStart start, SaveDialog dialog) {
  start_ = std::move(start);
  saveDialog_ = std::move(dialog);
}

std::string WindowHost::FieldText(Field field) {
  return fields_[static_cast<std::size_t>(field)]->text().toStdString();
}

void WindowHost::SetCaption(std::string_view caption) {
  button_.setText(FromView(caption));
  // The run does not go back to the event loop between its steps: paint now.
  button_.repaint();
}

std::optional<std::string> WindowHost::InputBox(std::string_view message) {
  const bool askingPath = message == kPathPrompt;
  PromptDialog dialog(&window_, FromView(message), askingPath ? start_.Path : start_.Frames);
  dialog.setObjectName(askingPath ? QStringLiteral("PathPrompt") : QStringLiteral("FramesPrompt"));
  if (askingPath && saveDialog_) {
    dialog.AddBrowse(saveDialog_, start_.Folder);
  }
  const bool answered = dialog.exec() == QDialog::Accepted;
  if (!askingPath && progress_ != nullptr) {
    progress_->Start();  // the long work begins with the frame count
  }
  if (!answered) {
    return std::nullopt;
  }
  if (!askingPath) {
    return dialog.Answer().toStdString();
  }
  // The run takes the path as given; the window makes "~/" and relative paths its own.
  path_ = ResolvePath(dialog.Answer(), start_.Folder);
  return path_.toStdString();
}

void WindowHost::ReportFailure(std::string_view message) {
  QMessageBox::critical(&window_, QCoreApplication::applicationName(), FromView(message));
}

std::unique_ptr<FileSystemObject> WindowHost::CreateFileSystem() {
  return std::make_unique<SaveFileSystem>();
}

MemoryLimit WindowHost::MemoryBudget() { return MemoryBudgetBytes(); }

std::uint32_t WindowHost::Processors() { return ProcessorBudget(); }

void WindowHost::AwaitClose(const std::function<void()>& close) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::optional<WorkerThread> closing;
  try {
    closing.emplace([&] {
      try {
        close();
      } catch (...) {
        failure = std::current_exception();
      }
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    close();  // no thread to be had: the window waits for the disk
    return;
  }
  QTimer waiting;
  if (progress_ != nullptr) {
    QObject::connect(&waiting, &QTimer::timeout, progress_, [this] { progress_->Wait(); });
    waiting.start(30);
  }
  // Input to the run's fields stays disabled; Cancel and closing the window reach the save.
  loop.exec();
  closing.reset();
  if (failure != nullptr) {
    std::rethrow_exception(failure);
  }
}

bool WindowHost::Progress(std::uint64_t done, std::uint64_t total) {
  return progress_ == nullptr || progress_->Update(done, total);
}

}  // namespace wakegen
