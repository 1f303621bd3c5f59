/*
 * Asks the user one question in a dialog and turns typed paths into full ones. The constructor
 * builds the message, the answer row and the buttons, and AddBrowse appends to that row
 * afterwards. Answer gives the raw text whichever button closed the dialog, so the caller has to
 * check the dialog's result and resolve a path itself. Browse goes through ResolvePath too, so the
 * save dialog starts where the typed path leads.
 */
#include "ui/PromptDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wakegen {

SaveDialog PlatformSaveDialog() {
  return [](QWidget* parent, const QString& title, const QString& start, const QString& filters) {
    // getSaveFileName asks before an existing file is replaced.
    return QFileDialog::getSaveFileName(parent, title, start, filters);
  };
}

PromptDialog::PromptDialog(QWidget* parent, const QString& message, const QString& answer)
    : QDialog(parent) {
  setWindowTitle(QCoreApplication::applicationName());
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(message, this);
  label->setObjectName(QStringLiteral("Message"));
  layout->addWidget(label);
  row_ = new QHBoxLayout;
  answer_ = new QLineEdit(answer, this);
  answer_->setObjectName(QStringLiteral("Answer"));
  answer_->selectAll();
  label->setBuddy(answer_);
  row_->addWidget(answer_);
  layout->addLayout(row_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  answer_->setFocus();
}

void PromptDialog::AddBrowse(SaveDialog dialog, const QString& folder) {
  // About 60 characters of a path show at once.
  answer_->setMinimumWidth(QFontMetrics(answer_->font()).averageCharWidth() * 60);
  auto* browse = new QPushButton(QStringLiteral("Browse…"), this);
  browse->setObjectName(QStringLiteral("Browse"));
  browse->setAutoDefault(false);  // Enter in the answer box still answers
  row_->addWidget(browse);
  // The lambda copies the dialog function and the folder, because it runs long after this call has
  // returned.
  connect(browse, &QPushButton::clicked, this, [this, dialog, folder] {
    // With the folder /data, a typed "a.an8" starts the save dialog at /data/a.an8, and an empty
    // box starts it at /data.
    const QString typed = ResolvePath(answer_->text(), folder);
    const QString chosen =
        dialog(this, QStringLiteral("Save the wake as"), typed.isEmpty() ? folder : typed,
               QString::fromLatin1(kDocumentFilters));
    // An empty choice means the save dialog was cancelled, so what was typed stays.
    if (!chosen.isEmpty()) {
      answer_->setText(QDir::toNativeSeparators(chosen));
      answer_->selectAll();
    }
    answer_->setFocus();
  });
}

QString PromptDialog::Answer() const { return answer_->text(); }

QString ResolvePath(const QString& typed, const QString& folder) {
  if (typed.isEmpty()) {
    return typed;
  }
  if (typed == QStringLiteral("~")) {
    return QDir::homePath();
  }
  if (typed.startsWith(QStringLiteral("~/"))) {
    // Dropping only the tilde keeps the slash as the separator: "~/a.glb" becomes the home path
    // followed by "/a.glb".
    return QDir::homePath() + typed.mid(1);
  }
  if (QDir::isAbsolutePath(typed)) {
    return typed;
  }
  return QDir(folder).filePath(typed);
}

}  // namespace wakegen
