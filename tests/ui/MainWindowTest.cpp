// The window driven as a user drives it, on the offscreen platform: keys typed into the
// fields, a click on Generate, the prompts answered by typing, error boxes read and closed.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "generator/Fields.h"
#include "output/TextStream.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals.h"
#include "ui/MainWindow.h"
#include "ui/WakeView.h"

namespace {

// How one prompt is answered: the text typed in place of what the answer box starts with, Enter
// on the start text as it is, or Escape.
struct Reply {
  Reply(const QString& text) : Text(text) {}
  Reply(std::nullopt_t) : Cancel(true) {}
  static Reply Keep() {
    Reply reply{QString()};
    reply.KeepStart = true;
    return reply;
  }
  QString Text;
  bool Cancel = false;
  bool KeepStart = false;
};

// What a user saw during one press of Generate.
struct Seen {
  QStringList Prompts;       // each prompt's message
  QStringList CaptionsSeen;  // the Generate button's caption while each prompt was open
  QStringList Starts;        // what each prompt's answer box started with
  QStringList Selected;      // the part of it that was selected
  QStringList Errors;        // the text of each error box
};

QLineEdit* AnswerBox(QDialog* prompt) {
  return prompt->findChild<QLineEdit*>(QStringLiteral("Answer"));
}

// Answers the modal dialogs of a run from a script as they are shown: types the answer into a
// prompt and presses Enter (nothing: Escape), reads an error box and closes it.
class DialogScript : public QObject {
 public:
  DialogScript() { qApp->installEventFilter(this); }
  ~DialogScript() override { qApp->removeEventFilter(this); }

  std::deque<Reply> Answers;
  QPushButton* Button = nullptr;
  bool PressAgainInFirstPrompt = false;    // a second run must not start inside the first
  std::function<void(QDialog*)> OnPrompt;  // looks at a prompt before it is answered
  Seen What;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal()) {
      // The dialog's own event loop starts after the Show: answer from there, unless the
      // dialog has gone by then.
      QTimer::singleShot(0, dialog, [this, dialog = QPointer<QDialog>(dialog)] {
        if (dialog != nullptr) {
          Answer(dialog);
        }
      });
    }
    return false;
  }

 private:
  void Answer(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      What.Errors << box->text();
      box->accept();
      return;
    }
    QLineEdit* edit = AnswerBox(dialog);
    if (edit == nullptr) {
      return;
    }
    What.Prompts << dialog->findChild<QLabel*>(QStringLiteral("Message"))->text();
    What.CaptionsSeen << (Button != nullptr ? Button->text() : QString());
    What.Starts << edit->text();
    What.Selected << edit->selectedText();
    if (PressAgainInFirstPrompt && What.Prompts.size() == 1) {
      Button->click();
    }
    if (OnPrompt) {
      OnPrompt(dialog);
    }
    const Reply reply = Answers.empty() ? Reply(std::nullopt) : Answers.front();
    if (!Answers.empty()) {
      Answers.pop_front();
    }
    if (reply.Cancel) {
      QTest::keyClick(edit, Qt::Key_Escape);
      return;
    }
    if (!reply.KeepStart) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, reply.Text);
    }
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

QString View(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A picture beside the test program, to look at.
void SaveShot(QWidget* widget, const char* name) {
  widget->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(static_cast<double>(colour.redF())) +
         0.7152 * linear(static_cast<double>(colour.greenF())) +
         0.0722 * linear(static_cast<double>(colour.blueF()));
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where a save waits for the disk: before the new document takes the target's name (a slow
// flush of the file) or after (a slow flush of the folder).
enum class SaveGate { BeforeRename, AfterRename };

// Saves as the window does, but the commit stops at its gate until `Act` has run in the
// window's thread: the test's Cancel, key, close or signal arrives while the save waits. Act
// can only run while the window handles its events.
class GatedFileSystem : public wakegen::FileSystemObject {
 public:
  GatedFileSystem(SaveGate gate, std::function<void()> act) : gate_(gate), act_(std::move(act)) {}
  std::unique_ptr<wakegen::TextStream> CreateTextFile(const std::string& path) override {
    return std::make_unique<wakegen::TextStream>(
        std::make_unique<Sink>(wakegen::SaveSink(path), *this));
  }
  // Whether Act ran while the save waited.
  bool Acted() const { return acted_; }

 private:
  class Sink : public wakegen::FileSink {
   public:
    Sink(std::unique_ptr<wakegen::FileSink> inner, GatedFileSystem& gates)
        : inner_(std::move(inner)), gates_(gates) {}
    void Append(std::string_view bytes) override { inner_->Append(bytes); }
    void EnsureRoom(std::uint64_t bytes) override { inner_->EnsureRoom(bytes); }
    void Commit() override {
      gates_.Wait(SaveGate::BeforeRename);
      inner_->Commit();
      gates_.Wait(SaveGate::AfterRename);
    }

   private:
    std::unique_ptr<wakegen::FileSink> inner_;
    GatedFileSystem& gates_;
  };

  void Wait(SaveGate at) {
    if (at != gate_) {
      return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [this, done] {
          act_();
          done->set_value();
        },
        Qt::QueuedConnection);
    // Only a guard against a window that never handles its events: the test then fails on
    // Acted(), it does not hang.
    acted_ = ran.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  }

  SaveGate gate_;
  std::function<void()> act_;
  bool acted_ = false;
};

// What the program writes to standard error (fd 2) while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(QDir::temp().filePath(QStringLiteral("wakegen-stderr-XXXXXX"))) {
    file_.open();
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
  }
  ~StandardErrorCapture() { Restore(); }
  QString Text() {
    Restore();
    file_.seek(0);
    return QString::fromUtf8(file_.readAll());
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<wakegen::MainWindow> window_;
  std::unique_ptr<QTemporaryDir> dir_;  // a folder of its own for every test

  template <typename T = QWidget>
  T* Find(const char* name) {
    auto* widget = window_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
      qFatal("no widget %s", name);
    }
    return widget;
  }
  void Type(const char* field, const QString& text) {
    auto* edit = Find<QLineEdit>(field);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    if (edit->text() != text) {
      qFatal("typing into %s failed", field);
    }
  }
  // One press of Generate with the prompts answered from `answers`.
  Seen Press(std::deque<Reply> answers, bool pressAgain = false) {
    DialogScript script;
    script.PressAgainInFirstPrompt = pressAgain;
    script.Answers = std::move(answers);
    script.Button = Find<QPushButton>("cmdGenerate");
    QTest::mouseClick(script.Button, Qt::LeftButton);
    return script.What;
  }
  static QString DefaultFor(const QString& field) {
    for (const auto& info : wakegen::kFields) {
      if (field == View(info.Control)) {
        return View(info.Default);
      }
    }
    return QStringLiteral("Not Now");  // into the sixth field, which nothing reads
  }
  // The large wake of the benchmarks: 500 spine divisions of 1000, 200 thread divisions of 20,
  // speed 1; with 5000 frames about 100 MB.
  void TypeLargeWake() {
    Type("txtSpineDivs", QStringLiteral("500"));
    Type("txtSpineLength", QStringLiteral("1000"));
    Type("txtThrDiv", QStringLiteral("200"));
    Type("txtThrLen", QStringLiteral("20"));
    Type("txtSpeed", QStringLiteral("1"));
  }
  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }
  static QByteArray Golden(const char* name) {
    return ReadAll(QStringLiteral(WAKEGEN_GOLDEN_DIR "/") + QString::fromLatin1(name));
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<wakegen::MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
  }
  void cleanup() { window_.reset(); }

  void showsTheInitialTextsAndCaptions() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    for (const auto& info : wakegen::kFields) {
      auto* box = Find<QLineEdit>(std::string(info.Control).c_str());
      QCOMPARE(box->text(), View(info.Default));
      QCOMPARE(box->toolTip(), View(info.Tooltip));
      QCOMPARE(Find<QLabel>(std::string(info.LabelControl).c_str())->text(), View(info.Caption));
    }
    QCOMPARE(Find<QLineEdit>("txtIntensity")->text(), QStringLiteral("Not Now"));
    const std::pair<const char*, const char*> labels[] = {
        {"lblSpineDivs", "Spine Divisions"},   {"lblSpineLength", "Length Between Divisions"},
        {"lblThrDiv", "Thread Divisions"},     {"lblThrLen", "Length Between Divisions"},
        {"lblSpeed", "Speed (# frames/node)"}, {"lblIntensity", "Intesity"}};
    for (auto [name, text] : labels) {
      QCOMPARE(Find<QLabel>(name)->text(), QString::fromLatin1(text));
      QVERIFY(Find<QLabel>(name)->alignment() & Qt::AlignRight);
    }
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));
    QVERIFY(Find<QLabel>("lblSpeedHelp")
                ->text()
                .startsWith(QStringLiteral(
                    "To have smoother looking wakes, set the speed higher.  Anim8or")));
    QVERIFY(Find<QLabel>("lblSkinHelp")
                ->text()
                .contains(QStringLiteral(
                    "skinned onto.  The best solution is to create a square n-gon")));
    QVERIFY(Find<QLabel>("lblSkinHelp")->wordWrap());
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(Qt::white));
  }

  void tabWalksTheFieldsToTheButton() {
    QStringList order;
    for (const auto& info : wakegen::kFields) {
      order << View(info.Control);
    }
    order << QStringLiteral("txtIntensity") << QStringLiteral("cmdGenerate");
    const QString first = order.takeFirst();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), first);
    for (const QString& name : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
  }

  void placesControlsInTwips() {
    const double perTwip = window_->logicalDpiX() / 1440.0;
    const auto px = [perTwip](int twips) { return static_cast<int>(std::lround(twips * perTwip)); };
    QCOMPARE(window_->size(), QSize(px(10395), px(10095)));
    const auto rect = [px](const wakegen::Twips& place) {
      return QRect(px(place.Left), px(place.Top), px(place.Width), px(place.Height));
    };
    for (const auto& info : wakegen::kFields) {
      QCOMPARE(Find(std::string(info.LabelControl).c_str())->geometry(), rect(info.LabelPlace));
      QCOMPARE(Find(std::string(info.Control).c_str())->geometry(), rect(info.BoxPlace));
    }
    QCOMPARE(Find("lblSpineDivs")->geometry(), QRect(px(1440), px(360), px(1215), px(255)));
    QCOMPARE(Find("txtSpeed")->geometry(), QRect(px(2760), px(2040), px(1695), px(285)));
    QCOMPARE(Find("cmdGenerate")->geometry(), QRect(px(2760), px(2760), px(1695), px(255)));
    QCOMPARE(Find("lblSkinHelp")->geometry(), QRect(px(4560), px(1080), px(5655), px(735)));
    if (window_->logicalDpiX() == 96) {
      QCOMPARE(Find("lblSpeedHelp")->geometry(), QRect(304, 8, 377, 49));
    }
    // A picture of the window beside the test program, to look at the layout.
    SaveShot(window_.get(), "window.png");
  }

  void generatesTheDefaultDocumentAndNumbersOn() {
    Type("txtSpineDivs", QStringLiteral("15"));
    Type("txtSpeed", QStringLiteral("5"));
    const QString path = Path("wake.an8");
    Seen first = Press({path, QStringLiteral("100")}, true);
    QCOMPARE(first.Prompts, (QStringList{"Input a FilePath Please.", "How Many Frames?"}));
    QCOMPARE(first.CaptionsSeen, (QStringList{"Generate", "Creating..."}));
    QVERIFY(first.Errors.isEmpty());
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Done!"));
    QVERIFY(ReadAll(path) == Golden("default.an8"));

    Seen second = Press({path, QStringLiteral("100")});
    QCOMPARE(second.CaptionsSeen.first(), QStringLiteral("Done!"));
    const QByteArray again = ReadAll(path);
    QVERIFY(again.contains("\r\njointangle { \" bone 262\" \"X\" track {"));
    QVERIFY(!again.contains("\" bone 261\" \"X\""));
    QCOMPARE(window_->Session().BoneCounter, 524);
  }

  void cancelledPromptsWriteNothing() {
    const QString path = Path("kept.an8");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
      std::deque<Reply> answers = {path, QStringLiteral("100")};
      answers[static_cast<std::size_t>(cancelAt)] = std::nullopt;
      Seen script = Press(answers);
      QCOMPARE(script.Prompts.size(), cancelAt + 1);
      QVERIFY(script.Errors.isEmpty());
      QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));
      QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
      QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"kept.an8"});
    }
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path) == Golden("default.an8"));
  }

  void failedRunsLeaveEverythingAsItWas_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");  // a name in the test's folder
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("message");
    const QString spineLength = QStringLiteral("Length Between Divisions (spine): ");
    QTest::newRow("spine length not a number")
        << "txtSpineLength"
        << "abc"
        << "wake.an8"
        << "100" << spineLength + "\"abc\" is not a number (type mismatch)";
    QTest::newRow("spine length doubled out of range")
        << "txtSpineLength"
        << "1073741824"
        << "wake.an8"
        << "100" << spineLength + "\"1073741824\" is out of range (overflow)";
    QTest::newRow("spine length gives no threads")
        << "txtSpineLength"
        << "-0.3"
        << "wake.an8"
        << "100"
        << spineLength +
               "\"-0.3\" gives no threads (the last thread index would be -1) "
               "(subscript out of range)";
    QTest::newRow("empty path") << "txtIntensity"
                                << "x"
                                << ""
                                << "100"
                                << "no file path given (file error)";
    QTest::newRow("missing folder")
        << "txtIntensity"
        << "x"
        << "missing/wake.an8"
        << "100"
        << "cannot write \"DIR/missing/wake.an8\": No such file or directory (file error)";
    QTest::newRow("spine divisions out of range")
        << "txtSpineDivs"
        << "3e9"
        << "wake.an8"
        << "100"
        << "Spine Divisions: \"3e9\" is out of range (overflow)";
    QTest::newRow("thread divisions negative")
        << "txtThrDiv"
        << "-1"
        << "wake.an8"
        << "100"
        << "Thread Divisions: \"-1\" gives a chain without bones (subscript out of range)";
    QTest::newRow("thread length out of range")
        << "txtThrLen"
        << "1e10"
        << "wake.an8"
        << "100"
        << "Length Between Divisions (thread): \"1e10\" is out of range (overflow)";
    QTest::newRow("frames empty") << "txtIntensity"
                                  << "x"
                                  << "wake.an8"
                                  << ""
                                  << "the frame count: \"\" is not a number (type mismatch)";
    QTest::newRow("frames not a number")
        << "txtIntensity"
        << "x"
        << "wake.an8"
        << "ten"
        << "the frame count: \"ten\" is not a number (type mismatch)";
    QTest::newRow("frames out of range")
        << "txtIntensity"
        << "x"
        << "wake.an8"
        << "2147483648"
        << "the frame count: \"2147483648\" is out of range (overflow)";
  }

  void failedRunsLeaveEverythingAsItWas() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(QString, frames);
    QFETCH(QString, message);
    const QString target = path.isEmpty() ? QString() : Path(path.toLatin1().constData());
    QFile old(Path("wake.an8"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    Type(field.toLatin1().constData(), text);

    const Seen failed = Press({target, frames});
    QCOMPARE(failed.Errors, QStringList{message.replace(QStringLiteral("DIR"), dir_->path())});
    QCOMPARE(ReadAll(Path("wake.an8")), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"wake.an8"});
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));
    QCOMPARE(window_->Session().BoneCounter, 0);

    // Put right, the next run writes the document the failed one never began.
    Type(field.toLatin1().constData(), DefaultFor(field));
    const Seen next = Press({Path("wake.an8"), QStringLiteral("100")});
    QVERIFY(next.Errors.isEmpty());
    QVERIFY(ReadAll(Path("wake.an8")) == Golden("default.an8"));
  }

  void summaryAndDrawingFollowTheTexts() {
    auto* summary = Find<QLabel>("Summary");
    auto* preview = Find<wakegen::WakeView>("Preview");
    QCOMPARE(summary->text(),
             QStringLiteral("41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not "
                            "placed; 262 bones; last key at frame 45. Not placed (tracks written, "
                            "not drawn): threads 30–39"));
    QCOMPARE(preview->DrawnChains(), 31);

    Type("txtSpineDivs", QStringLiteral("3"));
    QTRY_COMPARE(summary->text(),
                 QStringLiteral("41 threads (20 pairs + 1), 7 placed on 4 spine bones, 34 not "
                                "placed; 250 bones; last key at frame 45. Not placed (tracks "
                                "written, not drawn): threads 6–39"));
    QCOMPARE(preview->DrawnChains(), 7);

    Type("txtThrDiv", QStringLiteral("-2"));
    QTRY_COMPARE(summary->text(), QStringLiteral("Thread Divisions: \"-2\" gives a chain without "
                                                 "bones (subscript out of range)"));
    QCOMPARE(preview->DrawnChains(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // no dialog for a preview

    Type("txtThrDiv", QStringLiteral("5"));
    Type("txtSpineDivs", QStringLiteral("15"));
    QTRY_COMPARE(preview->DrawnChains(), 31);
    SaveShot(window_.get(), "window-preview.png");
    // The preview lives below the fields and the button, and the window keeps its size.
    QVERIFY(preview->geometry().top() > Find("cmdGenerate")->geometry().bottom());
    QVERIFY(window_->rect().contains(preview->geometry()));

    // After a run the summary follows the numbering on.
    const QString path = Path("wake.an8");
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path) == Golden("default.an8"));
  }

  void badFieldShowsTheErrorAndTheWindowGoesOn() {
    const QString path = Path("bad.an8");
    Type("txtSpineDivs", QStringLiteral("abc"));
    Seen bad = Press({path, QStringLiteral("100")});
    QCOMPARE(
        bad.Errors,
        QStringList{QStringLiteral("Spine Divisions: \"abc\" is not a number (type mismatch)")});
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{});
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));

    Type("txtSpineDivs", QStringLiteral("15"));
    for (const QString& intensity : {QString(), QStringLiteral("full blast 99")}) {
      Type("txtIntensity", intensity);
      window_->Session().BoneCounter = 0;
      Seen good = Press({path, QStringLiteral("100")});
      QVERIFY(good.Errors.isEmpty());
      QVERIFY(ReadAll(path) == Golden("default.an8"));
    }
  }

  // The path prompt: Browse asks the save dialog (here a script) with the document types and
  // puts its answer into the box, which is wide enough for a long path; Enter then answers.
  void browseFillsThePathPrompt() {
    const QString chosen = Path("browsed.glb.an8");
    QStringList asked;
    QStringList parents;
    window_->SetSaveDialog(
        [&](QWidget* parent, const QString&, const QString& start, const QString& filters) {
          asked << start << filters;
          parents << (parent != nullptr ? parent->objectName() : QString());
          return chosen;
        });
    DialogScript script;
    script.Answers = {Reply::Keep(), QStringLiteral("45")};
    script.Button = Find<QPushButton>("cmdGenerate");
    script.OnPrompt = [&](QDialog* prompt) {
      if (prompt->objectName() != "PathPrompt") {
        return;
      }
      auto* browse = prompt->findChild<QPushButton*>(QStringLiteral("Browse"));
      QVERIFY(browse != nullptr);
      QCOMPARE(browse->text(), QStringLiteral("Browse…"));
      QLineEdit* answer = AnswerBox(prompt);
      QVERIFY(answer->width() >= answer->fontMetrics().horizontalAdvance(QString(50, 'x')));
      QTest::mouseClick(browse, Qt::LeftButton);
      QCOMPARE(answer->text(), chosen);
      SaveShot(prompt, "path-prompt.png");
    };
    QTest::mouseClick(script.Button, Qt::LeftButton);
    QCOMPARE(script.What.Prompts.size(), 2);
    QVERIFY(script.What.Errors.isEmpty());
    QCOMPARE(parents, QStringList{"PathPrompt"});
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0], QDir::homePath());  // an empty answer box: the home folder
    for (const char* pattern : {"(*.an8)", "(*.glb)", "(*.gltf)"}) {
      QVERIFY2(asked[1].contains(QLatin1String(pattern)), pattern);
    }
    QVERIFY(ReadAll(chosen).startsWith("figure { \"WakeMesh \"\r\n"));
  }

  // The prompts start with what the window knows: the frame of the last key (all selected) and,
  // from the second run on, the path written last.
  void promptsStartWithTheLastPathAndTheLastKeyFrame() {
    const QString path = Path("wake.an8");
    const Seen first = Press({path, Reply::Keep()});
    QCOMPARE(first.Starts, (QStringList{QString(), QStringLiteral("45")}));
    QCOMPARE(first.Selected, (QStringList{QString(), QStringLiteral("45")}));
    const QByteArray written = ReadAll(path);
    QVERIFY(written.contains("frames { 45 }\r\n"));
    QVERIFY(written.contains("floatkey { 45 "));

    Type("txtSpeed", QStringLiteral("3"));
    const Seen second = Press({Reply::Keep(), QStringLiteral("100")});
    QCOMPARE(second.Starts[0], path);
    QCOMPARE(second.Selected[0], path);
    QVERIFY(second.Errors.isEmpty());
    QVERIFY(ReadAll(path) != written);  // the same file, written again

    Type("txtThrDiv", QStringLiteral("0"));  // no wave sets a key
    const Seen third = Press({std::nullopt});
    QCOMPARE(third.Prompts.size(), 1);
    Press({path, std::nullopt});
  }

  // "~/" is the home folder; a relative path is taken from the folder of the last document
  // written, or the home folder before the first one, never from the working folder.
  void relativePathsAreTheWindowsOwn() {
    QTemporaryDir home;
    QTemporaryDir working;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldWorking = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());
    QDir::setCurrent(working.path());
    const struct {
      const char* typed;
      QString expected;
    } rows[] = {
        {"first.an8", home.filePath("first.an8")},    {"~/tilde.an8", home.filePath("tilde.an8")},
        {"~/sub/../up.an8", home.filePath("up.an8")}, {"", QString()},  // fails: no file path given
        {"again.an8", home.filePath("again.an8")},
    };
    QDir(home.path()).mkdir(QStringLiteral("sub"));
    for (const auto& row : rows) {
      const Seen seen = Press({QString::fromUtf8(row.typed), QStringLiteral("10")});
      if (row.expected.isEmpty()) {
        QCOMPARE(seen.Errors, QStringList{"no file path given (file error)"});
        continue;
      }
      QVERIFY2(seen.Errors.isEmpty(), qPrintable(seen.Errors.join(' ')));
      QVERIFY2(QFileInfo(row.expected).isFile(), row.typed);
    }
    // After a document in another folder, relative paths go there.
    const QString other = Path("other.an8");
    Press({other, QStringLiteral("10")});
    Press({QStringLiteral("beside.an8"), QStringLiteral("10")});
    const bool beside = QFileInfo(Path("beside.an8")).isFile();
    const QStringList inWorking =
        QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(oldWorking);
    qputenv("HOME", oldHome);
    QVERIFY(beside);
    QCOMPARE(inWorking, QStringList{});
  }

  // Enter on the focused Generate button starts the run, as Space does.
  void enterAndSpaceOnGenerateStartTheRun_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void enterAndSpaceOnGenerateStartTheRun() {
    QFETCH(int, key);
    auto* button = Find<QPushButton>("cmdGenerate");
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    DialogScript script;
    script.Answers = {Path("keyed.an8"), QStringLiteral("100")};
    QTest::keyClick(button, static_cast<Qt::Key>(key));
    QCOMPARE(script.What.Prompts.size(), 2);
    QVERIFY(ReadAll(Path("keyed.an8")) == Golden("default.an8"));
    QTRY_COMPARE(window_->focusWidget(), button);  // the focus comes back to the button
  }

  // After a run the summary line says where the document went and how big it is, until a
  // field changes.
  void summarySaysWhatWasWritten() {
    auto* summary = Find<QLabel>("Summary");
    const QString normal = summary->text();
    const QString path = Path("wake.an8");
    Press({path, QStringLiteral("100")});
    QCOMPARE(summary->text(), "Wrote " + path + ": 1" + QChar(0x00a0) + "857 lines, 53 KB");
    Type("txtIntensity", QStringLiteral("anything"));
    QTRY_COMPARE(summary->text(), normal);

    // The extension picks the format; the line tells the size of what was written.
    const QString binary = Path("wake.glb");
    Press({binary, QStringLiteral("100")});
    QVERIFY(ReadAll(binary).startsWith("glTF"));
    QVERIFY(summary->text().startsWith("Wrote " + binary + ": "));
    QVERIFY(summary->text().endsWith(" KB"));

    // A cancelled run says nothing was written: the line is the wake's, as a glTF holds it
    // after the glTF written last.
    Press({path, std::nullopt});
    QString afterGltf = normal;
    afterGltf.insert(normal.indexOf(QStringLiteral(". Not placed")),
                     QStringLiteral("; 202 joints in 1 skin; the 10 threads not placed are left "
                                    "out: a glTF scene has no place for them"));
    QCOMPARE(summary->text(), afterGltf);
  }

  // After a glTF the line tells what the next one holds, and warns of a slow import.
  void summaryAfterAGltfTellsItsJoints() {
    auto* summary = Find<QLabel>("Summary");
    Press({Path("wake.gltf"), QStringLiteral("50")});
    Type("txtIntensity", QStringLiteral("again"));
    QTRY_VERIFY(summary->text().contains(
        QStringLiteral("last key at frame 45; 202 joints in 1 skin; the 10 threads not placed are "
                       "left out: a glTF scene has no place for them. Not placed")));
    QVERIFY(!summary->text().contains(QStringLiteral("slowly")));
    Type("txtThrDiv", QStringLiteral("322"));
    QTRY_VERIFY(summary->text().contains(QStringLiteral(
        "10029 joints in 1 skin; the 10 threads not placed are left out: a glTF scene has no "
        "place for them; engines import a glTF of more than 10 000 joints slowly")));
    // After an Anim8or project, the line is the wake's alone.
    Press({Path("wake.an8"), QStringLiteral("50")});
    Type("txtThrDiv", QStringLiteral("5"));
    QTRY_VERIFY(summary->text().contains(QStringLiteral("262 bones; last key at frame 45. Not")));
    QVERIFY(!summary->text().contains(QStringLiteral("joints")));
  }

  // A long run shows its progress and takes a Cancel: the old file stays byte for byte, and the
  // numbering and the window are as before; the same run to its end writes the whole document.
  void longRunShowsProgressAndCancels() {
    TypeLargeWake();
    const QString path = Path("large.an8");
    WriteFile(path, "old\r\n");
    window_->SetProgressDelay(0);  // this machine writes the large wake in well under a second
    auto* bar = Find<QProgressBar>("RunProgress");
    auto* cancel = Find<QPushButton>("cmdCancel");
    QVERIFY(!bar->isVisible());
    bool inputTaken = false;
    int paints = 0;
    int cancelledAt = -1;
    QMetaObject::Connection watch = connect(bar, &QProgressBar::valueChanged, [&](int value) {
      inputTaken = inputTaken || Find("txtSpineDivs")->isEnabled() ||
                   Find("cmdGenerate")->isEnabled() || Find("chkWriteMesh")->isEnabled();
      if (value >= bar->maximum() / 2 && cancelledAt < 0) {
        cancelledAt = value;
        SaveShot(window_.get(), "progress.png");
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    });
    struct PaintCounter : QObject {
      int* Count;
      bool eventFilter(QObject*, QEvent* event) override {
        *Count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
      }
    } counter;
    counter.Count = &paints;
    bar->installEventFilter(&counter);
    const Seen cancelled = Press({path, QStringLiteral("5000")});
    bar->removeEventFilter(&counter);
    QVERIFY(cancelledAt >= 0);
    QVERIFY(paints > 1);  // the window painted while the run worked
    QVERIFY(!inputTaken);
    QVERIFY(cancelled.Errors.isEmpty());
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"large.an8"});
    QCOMPARE(window_->Session().BoneCounter, 0);
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));
    QVERIFY(Find("txtSpineDivs")->isEnabled() && Find("cmdGenerate")->isEnabled());
    QVERIFY(!bar->isVisible());
    disconnect(watch);

    const Seen whole = Press({path, QStringLiteral("5000")});
    QVERIFY(whole.Errors.isEmpty());
    QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Done!"));
    const QByteArray document = ReadAll(path);
    QVERIFY(document.size() > 90'000'000);
    QVERIFY(document.endsWith("}\r\n}\r\nsequence") == false && document.endsWith("\r\n}\r\n"));
    QCOMPARE(window_->Session().BoneCounter, 402'702);
    QVERIFY(Find<QLabel>("Summary")->text().endsWith(QStringLiteral(" lines, 99 MB")));
  }

  // Closing the window during a long run cancels it: the old file stays.
  void closingDuringALongRunCancelsIt() {
    QApplication::setQuitOnLastWindowClosed(false);  // the test goes on without the window
    TypeLargeWake();
    const QString path = Path("large.an8");
    WriteFile(path, "old\r\n");
    window_->SetProgressDelay(0);
    auto* bar = Find<QProgressBar>("RunProgress");
    bool closed = false;
    connect(bar, &QProgressBar::valueChanged, window_.get(), [&](int value) {
      if (value >= bar->maximum() / 3 && !closed) {
        closed = window_->close();
      }
    });
    const Seen seen = Press({path, QStringLiteral("5000")});
    QVERIFY(closed);
    QVERIFY(seen.Errors.isEmpty());
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"large.an8"});
    QCOMPARE(window_->Session().BoneCounter, 0);
  }

  // While the save waits for the disk the window goes on handling its events. Cancel, Escape,
  // closing the window and SIGTERM before the rename keep the old file and say so; after it
  // the document is written, and the window says that: on its summary line, or on standard
  // error once the window is gone (closed, or ended by the signal).
  void waitingForTheDiskTakesEvents_data() {
    QTest::addColumn<int>("action");  // 0 Cancel, 1 Escape, 2 close, 3 SIGTERM, 4 Escape, close
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<bool>("written");
    QTest::newRow("Cancel before the rename") << 0 << false << false;
    QTest::newRow("Escape before the rename") << 1 << false << false;
    QTest::newRow("close before the rename") << 2 << false << false;
    QTest::newRow("SIGTERM before the rename") << 3 << false << false;
    QTest::newRow("Escape then close before the rename") << 4 << false << false;
    QTest::newRow("Cancel after the rename") << 0 << true << true;
    QTest::newRow("Escape after the rename") << 1 << true << true;
    QTest::newRow("close after the rename") << 2 << true << true;
    QTest::newRow("Escape then close after the rename") << 4 << true << true;
    QTest::newRow("SIGTERM after the rename") << 3 << true << true;
  }
  void waitingForTheDiskTakesEvents() {
    QFETCH(int, action);
    QFETCH(bool, afterRename);
    const SaveGate gate = afterRename ? SaveGate::AfterRename : SaveGate::BeforeRename;
    QFETCH(bool, written);
    QApplication::setQuitOnLastWindowClosed(false);  // the test goes on without the window
    const QString path = Path("wake.an8");
    WriteFile(path, "old\r\n");
    window_->SetProgressDelay(0);
    wakegen::CancelSavesOnSignals("wakegen");
    int ended = 0;
    window_->SetSignalEnd([&](int signal) { ended = signal; });
    auto* cancel = Find<QPushButton>("cmdCancel");
    QString captionWhileWaiting;
    auto disk = std::make_unique<GatedFileSystem>(gate, [&] {
      captionWhileWaiting = Find<QPushButton>("cmdGenerate")->text();
      switch (action) {
        case 0:
          QTest::mouseClick(cancel, Qt::LeftButton);
          break;
        case 1:
        case 4:
          // The prompts have gone; the window is the active one again, as on a desktop.
          window_->activateWindow();
          QVERIFY(QTest::qWaitForWindowActive(window_.get()));
          {
            // The shortcut clicks the button a moment later, as a key press shows it.
            bool clicked = false;
            const QMetaObject::Connection seen =
                connect(cancel, &QPushButton::clicked, [&] { clicked = true; });
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(clicked);
            disconnect(seen);
          }
          if (action == 4) {
            window_->close();
          }
          break;
        case 2:
          window_->close();
          break;
        default:
          std::raise(SIGTERM);
      }
    });
    const GatedFileSystem& gated = *disk;
    window_->Session().FileSystem = std::move(disk);
    std::optional<StandardErrorCapture> errors(std::in_place);
    const Seen seen = Press({path, QStringLiteral("100")});
    const QString said = errors->Text();
    errors.reset();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    QVERIFY(gated.Acted());
    QCOMPARE(captionWhileWaiting, QStringLiteral("Closing File..."));
    QVERIFY(seen.Errors.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"wake.an8"});
    QCOMPARE(ended, action == 3 ? SIGTERM : 0);
    const QString quoted = '"' + path + '"';
    if (written) {
      QVERIFY(ReadAll(path) == Golden("default.an8"));
      QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Done!"));
      QVERIFY(Find<QLabel>("Summary")->text().startsWith("Wrote " + path + ": "));
      QCOMPARE(window_->Session().BoneCounter, 262);
      const bool windowGone = action == 2 || action == 3 || action == 4;
      QCOMPARE(said, windowGone ? "wakegen: interrupted after " + quoted +
                                      " was written; the document is complete\n"
                                : QString());
    } else {
      QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
      QCOMPARE(Find<QPushButton>("cmdGenerate")->text(), QStringLiteral("Generate"));
      QCOMPARE(window_->Session().BoneCounter, 0);
      if (action == 3) {
        QCOMPARE(said, "wakegen: interrupted: " + quoted + " was left as it was\n");
      } else {
        QCOMPARE(said, QString());
        QCOMPARE(Find<QLabel>("Summary")->text(), "Cancelled: " + path + " was left as it was");
      }
    }
  }

  // The default run takes no time worth a progress bar.
  void shortRunShowsNoProgress() {
    auto* bar = Find<QProgressBar>("RunProgress");
    bool shown = false;
    connect(bar, &QProgressBar::valueChanged, [&] { shown = true; });
    Press({Path("wake.an8"), QStringLiteral("100")});
    QVERIFY(!shown);
  }

  // Clicks that arrive while a run works are dropped, not queued for another run.
  void inputDuringARunIsDropped() {
    auto* button = Find<QPushButton>("cmdGenerate");
    struct Clicker : QObject {
      QPushButton* Button = nullptr;
      int Posted = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        // The run paints the button's caption without going back to the event loop: clicks
        // posted now wait in the queue until the run returns.
        if (event->type() == QEvent::Paint && Button->text() == "Writing..." && Posted == 0) {
          for (int i = 0; i < 2; ++i) {
            const QPointF centre = QRectF(Button->rect()).center();
            QCoreApplication::postEvent(
                Button,
                new QMouseEvent(QEvent::MouseButtonPress, centre, Button->mapToGlobal(centre),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                Button,
                new QMouseEvent(QEvent::MouseButtonRelease, centre, Button->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(Button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                              Qt::NoModifier, QStringLiteral(" ")));
            QCoreApplication::postEvent(Button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                              Qt::NoModifier, QStringLiteral(" ")));
            ++Posted;
          }
        }
        return false;
      }
    } clicker;
    clicker.Button = button;
    button->installEventFilter(&clicker);
    DialogScript script;
    script.Answers = {Path("once.an8"), QStringLiteral("100")};  // a second run would cancel
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(100);
    button->removeEventFilter(&clicker);
    QVERIFY(clicker.Posted > 0);
    QCOMPARE(script.What.Prompts.size(), 2);
    QCOMPARE(button->text(), QStringLiteral("Done!"));
  }

  // On the white background, labels, help texts and the summary stay dark under a dark colour
  // scheme, set before or after the window opens; an error in the summary is marked.
  void textsStayReadableUnderADarkScheme() {
    QPalette dark;
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(30, 30, 30)},
                                {QPalette::WindowText, QColor(235, 235, 235)},
                                {QPalette::Base, QColor(20, 20, 20)},
                                {QPalette::Text, QColor(230, 230, 230)},
                                {QPalette::Button, QColor(45, 45, 45)},
                                {QPalette::ButtonText, QColor(240, 240, 240)}}) {
      dark.setColor(role, colour);
    }
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark);  // after the window opened
    auto check = [](wakegen::MainWindow& form) {
      const QColor background = form.palette().color(QPalette::Window);
      QCOMPARE(background, QColor(Qt::white));
      for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
          continue;  // the error icon
        }
        const QColor text = label->palette().color(label->foregroundRole());
        QVERIFY2(Contrast(text, background) >= 4.5, qPrintable(label->objectName()));
        // What is painted: the darkest pixel of the text against the white.
        const QImage picture = label->grab().toImage();
        QColor darkest = Qt::white;
        for (int y = 0; y < picture.height(); ++y) {
          for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            darkest = Luminance(pixel) < Luminance(darkest) ? pixel : darkest;
          }
        }
        QVERIFY2(Contrast(darkest, background) >= 4.5, qPrintable(label->objectName()));
      }
    };
    check(*window_);
    Type("txtSpineDivs", QStringLiteral("abc"));
    QTRY_VERIFY(Find<QLabel>("Summary")->text().contains("type mismatch"));
    QVERIFY(Find<QLabel>("SummaryIcon")->isVisible());
    const QColor error = Find<QLabel>("Summary")->palette().color(QPalette::WindowText);
    QVERIFY(error.red() > 2 * error.green());  // red, not the colour of a normal summary
    check(*window_);
    SaveShot(window_.get(), "window-dark-scheme-error.png");
    Type("txtSpineDivs", QStringLiteral("15"));
    QTRY_VERIFY(!Find<QLabel>("SummaryIcon")->isVisible());

    wakegen::MainWindow opened;  // a window opened under the dark scheme
    opened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opened));
    check(opened);
    QApplication::setPalette(before);
  }

  // Each label is the buddy of its field; the window has its icon; the mesh check box sits
  // below the fields and the button, off.
  void labelsNameTheirFieldsAndTheWindowHasItsIcon() {
    const std::pair<const char*, const char*> buddies[] = {
        {"lblSpineDivs", "txtSpineDivs"}, {"lblSpineLength", "txtSpineLength"},
        {"lblThrDiv", "txtThrDiv"},       {"lblThrLen", "txtThrLen"},
        {"lblSpeed", "txtSpeed"},         {"lblIntensity", "txtIntensity"}};
    for (auto [label, field] : buddies) {
      QCOMPARE(Find<QLabel>(label)->buddy(), Find(field));
    }
    QVERIFY(!window_->windowIcon().isNull());
    const QPixmap icon = window_->windowIcon().pixmap(64);
    QVERIFY(!icon.isNull());  // the SVG can be drawn
    icon.save(QDir(QCoreApplication::applicationDirPath()).filePath("icon.png"));
    auto* mesh = Find<QCheckBox>("chkWriteMesh");
    QCOMPARE(mesh->text(), QStringLiteral("Write the mesh object01"));
    QVERIFY(!mesh->isChecked());
    QVERIFY(mesh->geometry().top() > Find("cmdGenerate")->geometry().bottom());
    QVERIFY(window_->rect().contains(mesh->geometry()));
  }

  // The preview's angles are the document's: at every key frame exactly the key, between two
  // keys the straight line between them. Pictures of frames 0, 20 and 45 go beside the test.
  void previewPosesTheDocumentsKeys() {
    auto* view = Find<wakegen::WakeView>("Preview");
    const wakegen::WakeScene* scene = view->Scene();
    QVERIFY(scene != nullptr);
    QCOMPARE(view->LastFrame(), 45);
    QCOMPARE(Find<QSlider>("sldFrame")->maximum(), 45);
    std::map<std::pair<int, int>, double> drawn;  // (bone number, frame): angle
    for (int frame = 0; frame <= 45; ++frame) {
      view->SetFrame(frame);
      QCOMPARE(Find<QLabel>("lblFrame")->text(), QStringLiteral("Frame %1 of 45").arg(frame));
      if (frame == 0 || frame == 20 || frame == 45) {
        SaveShot(view, QStringLiteral("preview-frame-%1.png").arg(frame).toLatin1().constData());
      }
      for (std::size_t i = 0; i < scene->BoneCount(); ++i) {
        drawn[{scene->Bone(i).Number, frame}] = view->DrawnAngle(i);
      }
    }
    std::vector<int> unplaced;
    const QString path = Path("keys.an8");
    Press({path, QStringLiteral("45")});
    const QStringList lines = QString::fromLatin1(ReadAll(path)).split(QStringLiteral("\r\n"));
    const QRegularExpression track(
        QStringLiteral("^jointangle \\{ \" bone (\\d+)\" \"X\" track \\{"));
    const QRegularExpression key(QStringLiteral("floatkey \\{ (-?\\d+) (-?\\d+) \"\\?\"\\}"));
    int compared = 0;
    int between = 0;
    for (const QString& line : lines) {
      const QRegularExpressionMatch bone = track.match(line);
      if (!bone.hasMatch()) {
        continue;
      }
      const int number = bone.captured(1).toInt();
      if (drawn.count({number, 0}) == 0) {
        unplaced.push_back(number);  // a thread the figure leaves out: not drawn
        continue;
      }
      std::vector<std::pair<int, double>> keys;
      for (auto it = key.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch k = it.next();
        keys.emplace_back(k.captured(1).toInt(), k.captured(2).toDouble());
      }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto [frame, angle] = keys[k];
        QCOMPARE((drawn[{number, frame}]), angle);
        ++compared;
        if (k + 1 == keys.size()) {
          continue;
        }
        const auto [nextFrame, nextAngle] = keys[k + 1];
        for (int f = frame + 1; f < nextFrame; ++f) {
          const double expected =
              angle + (nextAngle - angle) * (f - frame) / static_cast<double>(nextFrame - frame);
          QVERIFY(std::abs(drawn[{number, f}] - expected) < 1e-9);
          ++between;
        }
      }
    }
    QVERIFY(compared > 100);
    QVERIFY(between > 100);
    QCOMPARE(unplaced.size(), std::size_t{60});  // 10 threads of 6 bones
  }

  // Play runs the frames at 24 a second of the preview's clock, from the frame shown, round to
  // 0 after the last; Pause stops them. The test moves the clock itself.
  void previewPlaysAt24FramesASecond() {
    auto* view = Find<wakegen::WakeView>("Preview");
    auto* play = Find<QPushButton>("cmdPlay");
    std::int64_t now = 5000;
    view->SetClock([&now] { return now; });
    view->SetFrame(3);
    QCOMPARE(play->text(), QStringLiteral("Play"));
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(play->text(), QStringLiteral("Pause"));
    QVERIFY(view->Playing());
    const std::pair<std::int64_t, int> shown[] = {{0, 3},     {40, 3},    {42, 4},   {500, 15},
                                                  {1000, 27}, {1750, 45}, {1792, 0}, {2000, 5}};
    for (const auto& [sinceStart, frame] : shown) {
      now = 5000 + sinceStart;
      view->Tick();
      QCOMPARE(view->Frame(), frame);
      QCOMPARE(Find<QLabel>("lblFrame")->text(), QStringLiteral("Frame %1 of 45").arg(frame));
    }
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(play->text(), QStringLiteral("Play"));
    QVERIFY(!view->Playing());
    now += 10'000;
    view->Tick();
    QCOMPARE(view->Frame(), 5);
    // Played again, it goes on from where it stopped.
    QTest::mouseClick(play, Qt::LeftButton);
    now += 1000;
    view->Tick();
    QCOMPARE(view->Frame(), 29);
    QTest::mouseClick(play, Qt::LeftButton);
  }

  // The preview takes the rest of the window: at least 600 x 400 pixels at the window's first
  // size, and all the room a larger window gives, while everything above it stays in place.
  void previewGrowsWithTheWindow_data() {
    QTest::addColumn<QSize>("window");  // invalid: the first size
    QTest::addColumn<bool>("roomy");    // the preview gets at least 600 x 400 pixels
    QTest::newRow("first size") << QSize() << true;
    QTest::newRow("1400 x 900") << QSize(1400, 900) << true;
    QTest::newRow("wide and low") << QSize(1800, 700) << true;
    QTest::newRow("smallest") << QSize(100, 100) << false;  // held at the window's least size
  }
  void previewGrowsWithTheWindow() {
    QFETCH(QSize, window);
    QFETCH(bool, roomy);
    auto* view = Find<wakegen::WakeView>("Preview");
    QStringList above;
    for (const auto& info : wakegen::kFields) {
      above << View(info.LabelControl) << View(info.Control);
    }
    above << QStringLiteral("lblIntensity") << QStringLiteral("txtIntensity")
          << QStringLiteral("cmdGenerate") << QStringLiteral("lblSpeedHelp")
          << QStringLiteral("lblSkinHelp") << QStringLiteral("chkLoop")
          << QStringLiteral("chkWriteMesh");
    std::map<QString, QRect> places;
    for (const QString& name : above) {
      places[name] = Find(name.toLatin1().constData())->geometry();
    }
    if (window.isValid()) {
      window_->resize(window);
      QTRY_COMPARE(window_->size(), window.expandedTo(window_->minimumSize()));
    }
    for (const QString& name : above) {
      QCOMPARE(Find(name.toLatin1().constData())->geometry(), places[name]);
    }
    const QRect preview = view->geometry();
    const int gap = preview.left();
    QCOMPARE(preview.width() >= 600 && preview.height() >= 400, roomy);
    QCOMPARE(preview.right() + 1 + gap, window_->width());
    QVERIFY(window_->height() - (preview.bottom() + 1) <= gap);
    const QRect summary = Find("SummaryLine")->geometry();
    QVERIFY(preview.top() > summary.bottom());
    QCOMPARE(summary.right(), preview.right());
    QVERIFY(Find("PreviewControls")->geometry().bottom() < summary.top());
    QCOMPARE(Find("PreviewControls")->geometry().right(), preview.right());
    // The wake fills the larger drawing too.
    const QRectF bounds = view->DrawnBounds();
    QVERIFY(QRectF(view->rect()).contains(bounds));
    QVERIFY(bounds.width() >= 0.8 * (view->width() - 16) ||
            bounds.height() >= 0.8 * (view->height() - 26));
    QString shot = QStringLiteral("window-") + QTest::currentDataTag() + ".png";
    SaveShot(window_.get(), shot.replace(' ', '-').toLatin1().constData());
  }

  // Dragging turns the camera around the wake, the wheel zooms, a double click goes back to the
  // first view; each shows in the drawing, and none changes the pose.
  void previewTurnsZoomsAndResets() {
    auto* view = Find<wakegen::WakeView>("Preview");
    view->SetFrame(20);
    const QImage first = view->grab().toImage();
    const QRectF firstBounds = view->DrawnBounds();
    QCOMPARE(view->View(), wakegen::WakeView::FirstView());
    const auto mouse = [view](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
      QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(view, &event);
    };
    const QPoint middle = view->rect().center();
    mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    mouse(QEvent::MouseMove, middle + QPoint(50, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, middle + QPoint(100, -25), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, middle + QPoint(100, -25), Qt::NoButton);
    const wakegen::WakeView::Orbit turned = view->View();
    QCOMPARE(turned.Yaw, wakegen::WakeView::FirstView().Yaw - 100 * 0.4);
    QCOMPARE(turned.Pitch, wakegen::WakeView::FirstView().Pitch - 25 * 0.4);
    QCOMPARE(turned.Zoom, 1.0);
    const QImage afterDrag = view->grab().toImage();
    QVERIFY(afterDrag != first);
    SaveShot(view, "preview-turned.png");
    // A move without the button held turns nothing.
    mouse(QEvent::MouseMove, middle, Qt::NoButton);
    QCOMPARE(view->View(), turned);

    QWheelEvent wheel(QPointF(middle), view->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QVERIFY(view->View().Zoom > 1.0);
    QCOMPARE(view->View().Yaw, turned.Yaw);
    const QRectF zoomed = view->DrawnBounds();
    QVERIFY(view->grab().toImage() != afterDrag);
    QWheelEvent back(QPointF(middle), view->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, -480),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &back);
    QVERIFY(view->View().Zoom < 1.0);
    QVERIFY(view->DrawnBounds().width() < zoomed.width());
    QCOMPARE(view->Frame(), 20);

    mouse(QEvent::MouseButtonDblClick, middle, Qt::LeftButton);
    QCOMPARE(view->View(), wakegen::WakeView::FirstView());
    QCOMPARE(view->DrawnBounds(), firstBounds);
    QVERIFY(view->grab().toImage() == first);
  }

  // With Loop the preview shows one period, the least by default, and ends where it begins; the
  // frame prompt offers that period and the document is the loop.
  void loopBoxLoopsThePreviewAndTheDocument() {
    auto* view = Find<wakegen::WakeView>("Preview");
    auto* loop = Find<QCheckBox>("chkLoop");
    QVERIFY(!loop->isChecked());
    QVERIFY(window_->rect().contains(loop->geometry()));
    for (const char* other : {"chkWriteMesh", "chkGltfUpright", "cmdGenerate", "txtIntensity"}) {
      QVERIFY2(!loop->geometry().intersects(Find(other)->geometry()), other);
    }
    loop->click();
    QTRY_COMPARE(view->LastFrame(), 21);  // defaults: 5 divisions at speed 5
    const wakegen::WakeScene* scene = view->Scene();
    QVERIFY(scene != nullptr);
    QCOMPARE(scene->LoopPeriod(), 21);
    std::vector<double> start;
    for (std::size_t i = 0; i < scene->BoneCount(); ++i) {
      start.push_back(view->DrawnAngle(i));
    }
    view->SetFrame(21);
    for (std::size_t i = 0; i < scene->BoneCount(); ++i) {
      QCOMPARE(view->DrawnAngle(i), start[i]);
    }
    SaveShot(window_.get(), "window-loop.png");
    view->SetFrame(12);
    SaveShot(view, "preview-loop.png");
    // Played, the loop goes from its last frame but one to frame 0.
    std::int64_t now = 0;
    view->SetClock([&now] { return now; });
    view->SetFrame(20);
    view->Play();
    now = 42;
    view->Tick();
    QCOMPARE(view->Frame(), 0);
    view->Pause();

    const QString path = Path("loop.an8");
    const Seen seen = Press({path, Reply::Keep()});
    QVERIFY(seen.Errors.isEmpty());
    QCOMPARE(seen.Starts, (QStringList{QString(), QStringLiteral("21")}));
    const QByteArray written = ReadAll(path);
    QVERIFY(written.contains("frames { 21 }\r\n"));
    QVERIFY(written.contains("floatkey { 21 "));
    // Too short a period is refused with the least one.
    const Seen refused = Press({path, QStringLiteral("20")});
    QCOMPARE(refused.Errors.size(), 1);
    QVERIFY(refused.Errors[0].contains(QStringLiteral("a loop needs at least 21 frames")));
    QVERIFY(ReadAll(path) == written);
    loop->click();
    QTRY_COMPARE(view->LastFrame(), 45);
    window_->Session().BoneCounter = 0;
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path) == Golden("default.an8"));
  }

  // Any wake fills the drawing, none is squeezed into a line; a wake too large says so.
  void previewFitsAnyWake_data() {
    QTest::addColumn<QStringList>("texts");  // spine divisions, spine length, thread divisions
    QTest::addColumn<int>("chains");         // drawn; -1: too large to draw
    QTest::newRow("defaults") << QStringList{"15", "20", "5"} << 31;
    QTest::newRow("spine length 2.5") << QStringList{"15", "2.5", "5"} << 6;
    QTest::newRow("thread divisions 30") << QStringList{"15", "20", "30"} << 31;
    QTest::newRow("spine divisions 0") << QStringList{"0", "20", "5"} << 1;
    QTest::newRow("spine divisions -1") << QStringList{"-1", "20", "5"} << 0;
    QTest::newRow("large") << QStringList{"500", "1000", "200"} << 168;  // pairs 0, 6, 12, ...
    // The spine is drawn whole and thins out no thread: all 9 chains under 60 001 spine bones.
    QTest::newRow("long spine") << QStringList{"60000", "4", "5"} << 9;
    QTest::newRow("too large") << QStringList{"15", "20", "50000"} << -1;
  }
  void previewFitsAnyWake() {
    QFETCH(QStringList, texts);
    QFETCH(int, chains);
    Type("txtSpineDivs", texts[0]);
    Type("txtSpineLength", texts[1]);
    Type("txtThrDiv", texts[2]);
    auto* view = Find<wakegen::WakeView>("Preview");
    window_->UpdateSummary();
    QString shot = QStringLiteral("preview-") + QTest::currentDataTag() + ".png";
    SaveShot(view, shot.replace(' ', '-').toLatin1().constData());
    if (chains < 0) {
      QVERIFY(view->Scene() == nullptr);
      QVERIFY(view->Note().startsWith(QStringLiteral("Too large to draw: ")));
      return;
    }
    QVERIFY(view->Scene() != nullptr);
    QCOMPARE(view->DrawnChains(), chains);
    if (chains == 0) {
      QCOMPARE(view->Scene()->BoneCount(), std::size_t{0});
      return;
    }
    const QRectF bounds = view->DrawnBounds();
    QVERIFY2(QRectF(view->rect()).contains(bounds), qPrintable(texts.join(' ')));
    // It fills the drawing one way, and is no line the other way.
    const bool fills = bounds.width() >= 0.8 * (view->width() - 16) ||
                       bounds.height() >= 0.8 * (view->height() - 26);
    QVERIFY2(fills && std::min(bounds.width(), bounds.height()) >= 30,
             qPrintable(QStringLiteral("%1 x %2").arg(bounds.width()).arg(bounds.height())));
  }

  // The check box writes the mesh object01 ahead of the figure; off, the document is the plain
  // figure and sequence.
  void meshBoxWritesTheMesh() {
    const QString path = Path("mesh.an8");
    Find<QCheckBox>("chkWriteMesh")->click();
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path).startsWith("object { \"object01\""));
    Find<QCheckBox>("chkWriteMesh")->click();
    window_->Session().BoneCounter = 0;
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path) == Golden("default.an8"));
  }

  // The check box keeps a glTF document in the rig's frame: the root node "wake" holds the bones
  // unturned; off, it lays them on the ground plane. The box sits apart from the others, inside
  // the window.
  void uprightBoxKeepsTheRigsFrame() {
    auto* upright = Find<QCheckBox>("chkGltfUpright");
    QCOMPARE(upright->text(), QStringLiteral("Upright (glTF)"));
    QVERIFY(!upright->isChecked());
    QVERIFY(window_->rect().contains(upright->geometry()));
    QVERIFY(!upright->geometry().intersects(Find("chkWriteMesh")->geometry()));
    const QString path = Path("wake.gltf");
    const QByteArray lyingRoot = "{\"name\":\"wake\",\"matrix\":";
    const QByteArray uprightRoot = "{\"name\":\"wake\",\"children\":";
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path).contains(lyingRoot));
    upright->click();
    window_->Session().BoneCounter = 0;
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path).contains(uprightRoot));
    upright->click();
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
