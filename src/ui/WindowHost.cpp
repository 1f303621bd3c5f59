#include "ui/WindowHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "generator/DocumentProcedures.h"
#include "output/WorkerThread.h"
#include "platform/SaveFileSystem.h"
#include "ui/RunProgress.h"

namespace wakegen {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FieldTexts TextsOf(const FieldBoxes& fields) {
  FieldTexts texts;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    texts[i] = fields[i]->text().toStdString();
  }
  return texts;
}

WindowHost::WindowHost(QWidget& window, QPushButton& button) : window_(window), button_(button) {}

void WindowHost::SetPrompts(PromptStart start, SaveDialog dialog) {
  start_ = std::move(start);
  saveDialog_ = std::move(dialog);
}

void WindowHost::SetCaption(std::string_view caption) {
  button_.setText(FromView(caption));
  // The run does not go back to the event loop between its steps: paint now.
  button_.repaint();
}

std::optional<std::string> WindowHost::AskPath() {
  PromptDialog dialog(&window_, FromView(kPathPrompt), start_.Path);
  dialog.setObjectName(QStringLiteral("PathPrompt"));
  if (saveDialog_) {
    dialog.AddBrowse(saveDialog_, start_.Folder);
  }
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  // The run takes the path as given; the window makes "~/" and relative paths its own.
  path_ = ResolvePath(dialog.Answer(), start_.Folder);
  return path_.toStdString();
}

std::optional<std::string> WindowHost::AskFrameCount(std::optional<std::int64_t> offer) {
  PromptDialog dialog(&window_, FromView(kFramesPrompt),
                      offer.has_value() ? QString::number(*offer) : QString());
  dialog.setObjectName(QStringLiteral("FramesPrompt"));
  const bool answered = dialog.exec() == QDialog::Accepted;
  if (progress_ != nullptr) {
    progress_->Start();  // the long work begins with the frame count
  }
  if (!answered) {
    return std::nullopt;
  }
  return dialog.Answer().toStdString();
}

void WindowHost::ReportFailure(std::string_view message) {
  QMessageBox::critical(&window_, QCoreApplication::applicationName(), FromView(message));
}

std::unique_ptr<FileSystemObject> WindowHost::CreateFileSystem() {
  return std::make_unique<SaveFileSystem>();
}

void WindowHost::AwaitClose(const std::function<void()>& close) {
  QEventLoop loop;
  // Without a thread to be had, the window waits for the disk: the close is done here.
  WorkBeside closing([&] {
    // The loop ends once the close has, however it ends.
    struct QuitAfter {
      QEventLoop& Loop;
      ~QuitAfter() {
        QEventLoop& loop = Loop;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
      }
    } quit{loop};
    close();
  });
  if (closing.OnThread()) {
    QTimer waiting;
    if (progress_ != nullptr) {
      QObject::connect(&waiting, &QTimer::timeout, progress_, [this] { progress_->Wait(); });
      waiting.start(30);
    }
    // Input to the run's fields stays disabled; Cancel and closing the window reach the save.
    loop.exec();
  }
  closing.Join();
}

bool WindowHost::Progress(std::uint64_t done, std::uint64_t total) {
  return progress_ == nullptr || progress_->Update(done, total);
}

}  // namespace wakegen
