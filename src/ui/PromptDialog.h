#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLineEdit;

namespace wakegen {

// The platform's save dialog, as QFileDialog::getSaveFileName: (parent, title, start path,
// filters) to the chosen path, or an empty text when cancelled. Tests put a script here.
using SaveDialog = std::function<QString(QWidget* parent, const QString& title,
                                         const QString& start, const QString& filters)>;
SaveDialog PlatformSaveDialog();

// What the window's prompts start with and where a relative path goes.
struct PromptStart {
  QString Path;    // the answer the path prompt starts with
  QString Folder;  // where a relative path is taken from
};

// The document types a run writes, as the save dialog's filters.
inline constexpr char kDocumentFilters[] =
    "Anim8or project (*.an8);;glTF binary (*.glb);;glTF (*.gltf)";

// A run's prompt: its message and a one-line answer box that starts with `answer`, all
// selected, so that typing replaces it; Enter answers, Escape cancels.
class PromptDialog : public QDialog {
 public:
  PromptDialog(QWidget* parent, const QString& message, const QString& answer);

  // Adds "Browse…", which opens `dialog` and puts the chosen path into the answer box; the box
  // becomes wide enough for a long path. `folder` is where a relative answer is taken from.
  void AddBrowse(SaveDialog dialog, const QString& folder);
  QString Answer() const;

 private:
  QLineEdit* answer_;
  QHBoxLayout* row_;
};

// A typed path as the window takes it: "~" and "~/..." in the home folder, a relative path in
// `folder`, an absolute one unchanged; an empty text stays empty.
QString ResolvePath(const QString& typed, const QString& folder);

}  // namespace wakegen
