// The window driven as a user drives it, on the offscreen platform: keys typed into the
// fields, a click on Generate, the prompts answered by typing, error boxes read and closed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "generator/Fields.h"
#include "ui/Form1.h"
#include "ui/WakePreview.h"

namespace {

// What a user saw during one press of Generate.
struct Seen {
  QStringList Prompts;       // each prompt's message
  // Runs parallel to Prompts: entry i belongs to prompt i.
  QStringList CaptionsSeen;  // the Generate button's caption while each prompt was open
  QStringList Errors;        // the text of each error box
};

// Answers the modal dialogs of a run from a script, as they come up: types the answer into a
// prompt and presses Enter (nothing: Escape), reads an error box and closes it. It watches the
// whole application for a dialog's Show event and answers once the dialog's own event loop
// runs, the way cmake-gui's tests catch their dialogs.
class DialogScript : public QObject {
 public:
  DialogScript() { qApp->installEventFilter(this); }
  ~DialogScript() override { qApp->removeEventFilter(this); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Each prompt takes one answer from the front. An empty optional, or a queue that has run out,
  // means Escape, so an unexpected extra prompt is closed instead of blocking the test.
  std::deque<std::optional<QString>> Answers;
  // May stay null, in which case the recorded captions are empty strings; it must be set when
  // PressAgainInFirstPrompt is true, as Answer then clicks it.
  QPushButton* Button = nullptr;
  bool PressAgainInFirstPrompt = false;  // a second run must not start inside the first
  Seen What;

 protected:
  // Only records what is on show and queues the reply. The result is false on each path, so the
  // event still reaches the dialog and it opens as usual.
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Show) {
      return false;
    }
    if (auto* prompt = qobject_cast<QInputDialog*>(target)) {
      What.Prompts << prompt->labelText();
      What.CaptionsSeen << (Button != nullptr ? Button->text() : QString());
      // The prompt is counted before its answer runs, which is what lets Answer recognise the
      // first one by a list size of 1.
      Later(prompt, [this, prompt] { Answer(prompt); });
    } else if (auto* box = qobject_cast<QMessageBox*>(target)) {
      What.Errors << box->text();
      Later(box, [box] { box->accept(); });
    }
    return false;
  }

 private:
  // Runs `answer` from the dialog's event loop, unless the dialog has gone by then.
  template <typename Answer>
  void Later(QWidget* dialog, Answer answer) {
    // The queued call waits until an event loop runs again, which is the dialog's own loop once it
    // is up. With this as context object, Qt drops the call if the script is destroyed first; the
    // QPointer turns null if the dialog is, so the raw pointer inside the answer is not used after
    // that.
    QMetaObject::invokeMethod(
        this,
        [dialog = QPointer<QWidget>(dialog), answer] {
          if (dialog != nullptr) {
            answer();
          }
        },
        Qt::QueuedConnection);
  }

  void Answer(QInputDialog* prompt) {
    // A click made here falls inside the run that opened the prompt. If it started a second run,
    // further prompts would be recorded in What and use up answers meant for the first.
    if (PressAgainInFirstPrompt && What.Prompts.size() == 1) {
      Button->click();
    }
    auto* edit = prompt->findChild<QLineEdit*>();
    // Copied out, because pop_front destroys the element.
    const std::optional<QString> answer = Answers.empty() ? std::nullopt : Answers.front();
    if (!Answers.empty()) {
      Answers.pop_front();
    }
    // An empty string is still an answer: nothing is typed and Enter confirms the empty prompt.
    // Only a missing value cancels.
    if (answer.has_value()) {
      QTest::keyClicks(edit, *answer);
      QTest::keyClick(edit, Qt::Key_Return);
    } else {
      QTest::keyClick(edit, Qt::Key_Escape);
    }
  }
};

// A string_view need not end in a null character, so the length is passed along.
QString View(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file that cannot be opened reads as empty bytes, the same as an empty file; a test that cares
// about the difference asks QFile::exists. Without the Text flag CR LF stays as it is on disk.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Drives one real window per test. Qt Test runs the private slots as tests, calling init before
// and cleanup after each test or data row, and takes rows from the slot with the _data suffix; the
// helpers above the slots are plain private members and so are not run. A test types into fields
// with Type, presses Generate through Press and then checks three things: what the dialogs showed,
// which files lie in its folder and how far the window's bone counter has moved.
class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<wakegen::Form1> form_;
  std::unique_ptr<QTemporaryDir> dir_;  // a folder of its own for every test

  // Searches the window's children by object name. The QVERIFY macros return without a value and
  // cannot be used in a function that returns one, so a wrong name or type ends the program
  // through qFatal; callers need no null check.
  template <typename T = QWidget>
  T* Find(const char* name) {
    auto* widget = form_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
      qFatal("no widget %s", name);
    }
    return widget;
  }
  // Clears and fills the field by key events, so the edit handles them as it does a user's typing.
  // The comparison at the end stops the program if the field did not take the text exactly.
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
  Seen Press(std::deque<std::optional<QString>> answers, bool pressAgain = false) {
    // The script has to exist before the click and outlive it: the prompts open while the click is
    // handled, and without the filter the first one would wait for an answer forever.
    DialogScript script;
    script.PressAgainInFirstPrompt = pressAgain;
    script.Answers = std::move(answers);
    script.Button = Find<QPushButton>("Command1");
    QTest::mouseClick(script.Button, Qt::LeftButton);
    return script.What;
  }
  // Fields in the table give their own default. Any other name falls through to the text of Text6,
  // so a misspelled name is not noticed here.
  static QString DefaultFor(const QString& field) {
    for (const auto& info : wakegen::kFields) {
      if (field == View(info.Control)) {
        return View(info.Default);
      }
    }
    return QStringLiteral("Not Now");  // Text6
  }
  // Only builds the name inside the test's folder; no file is created.
  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }
  static QByteArray Golden(const char* name) {
    return ReadAll(QStringLiteral(WAKEGEN_GOLDEN_DIR "/") + QString::fromLatin1(name));
  }

 private slots:
  void init() {
    // Replacing the old QTemporaryDir deletes the previous test's folder with its files, so a test
    // starts with an empty one.
    dir_ = std::make_unique<QTemporaryDir>();
    form_ = std::make_unique<wakegen::Form1>();
    form_->show();
    // Simulated input and focus need a window that is on screen. If the wait fails, QVERIFY leaves
    // init and Qt Test does not run the test itself.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
  }
  void cleanup() { form_.reset(); }

  void showsTheInitialTextsAndCaptions() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
    for (const auto& info : wakegen::kFields) {
      // Find takes a C string while the table holds string views, hence the temporary std::string;
      // it lives until the end of the full expression, long enough for the lookup.
      auto* box = Find<QLineEdit>(std::string(info.Control).c_str());
      QCOMPARE(box->text(), View(info.Default));
      QCOMPARE(box->toolTip(), View(info.Tooltip));
      QCOMPARE(Find<QLabel>(std::string(info.LabelControl).c_str())->text(), View(info.Caption));
    }
    QCOMPARE(Find<QLineEdit>("Text6")->text(), QStringLiteral("Not Now"));
    const std::pair<const char*, const char*> labels[] = {
        {"Label1", "Spine Divisions"},       {"Label2", "Length Between Divisions"},
        {"Label3", "Thread Divisions"},      {"Label4", "Length Between Divisions"},
        {"Label5", "Speed (# frames/node)"}, {"Label6", "Intesity"}};
    for (auto [name, text] : labels) {
      QCOMPARE(Find<QLabel>(name)->text(), QString::fromLatin1(text));
      // Tests one flag, so a vertical alignment may be set as well.
      QVERIFY(Find<QLabel>(name)->alignment() & Qt::AlignRight);
    }
    QCOMPARE(Find<QPushButton>("Command1")->text(), QStringLiteral("Generate"));
    QVERIFY(Find<QLabel>("Label7")->text().startsWith(
        QStringLiteral("To have smoother looking wakes, set the speed higher.  Anim8or")));
    QVERIFY(Find<QLabel>("Label8")->text().contains(
        QStringLiteral("skinned onto.  The best solution is to create a square n-gon")));
    QVERIFY(Find<QLabel>("Label8")->wordWrap());
    QCOMPARE(form_->palette().color(QPalette::Window), QColor(Qt::white));
  }

  void tabWalksTheFieldsToTheButton() {
    QStringList order;
    for (const auto& info : wakegen::kFields) {
      order << View(info.Control);
    }
    order << QStringLiteral("Text6") << QStringLiteral("Command1");
    const QString first = order.takeFirst();
    // Window activation arrives asynchronously, so the first focus check retries. The first field
    // is taken off the list because it has the focus before any Tab.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), first);
    for (const QString& name : order) {
      // Tab goes to whichever widget has the focus now, so each step builds on the one before.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
  }

  void placesControlsInTwips() {
    // An inch has 1440 twips. At 96 dots per inch a pixel is 15 twips, which makes the window
    // 10395 / 15 = 693 by 6015 / 15 = 401 pixels.
    const double perTwip = form_->logicalDpiX() / 1440.0;
    const auto px = [perTwip](int twips) { return static_cast<int>(std::lround(twips * perTwip)); };
    QCOMPARE(form_->size(), QSize(px(10395), px(6015)));
    // Position and size are rounded separately, so the expected right edge is the rounded left
    // plus the rounded width, not the rounded sum.
    const auto rect = [px](const wakegen::Twips& place) {
      return QRect(px(place.Left), px(place.Top), px(place.Width), px(place.Height));
    };
    for (const auto& info : wakegen::kFields) {
      QCOMPARE(Find(std::string(info.LabelControl).c_str())->geometry(), rect(info.LabelPlace));
      QCOMPARE(Find(std::string(info.Control).c_str())->geometry(), rect(info.BoxPlace));
    }
    QCOMPARE(Find("Label1")->geometry(), QRect(px(1440), px(360), px(1215), px(255)));
    QCOMPARE(Find("txtSpeed")->geometry(), QRect(px(2760), px(2040), px(1695), px(285)));
    QCOMPARE(Find("Command1")->geometry(), QRect(px(2760), px(2760), px(1695), px(255)));
    QCOMPARE(Find("Label8")->geometry(), QRect(px(4560), px(1080), px(5655), px(735)));
    // These are literal pixels and hold at 96 dots per inch alone: the width 377 is 5655 / 15.
    if (form_->logicalDpiX() == 96) {
      QCOMPARE(Find("Label7")->geometry(), QRect(304, 8, 377, 49));
    }
    // A picture of the window beside the test program, to look at the layout.
    form_->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("form1.png"));
  }

  void generatesTheDefaultDocumentAndNumbersOn() {
    Type("txtSpineDivs", QStringLiteral("15"));
    Type("txtSpeed", QStringLiteral("5"));
    const QString path = Path("wake.an8");
    // The true presses Generate again while the first prompt is open. Exactly two prompts and an
    // unchanged document show that no second run began.
    Seen first = Press({path, QStringLiteral("100")}, true);
    QCOMPARE(first.Prompts, (QStringList{"Input a FilePath Please.", "How Many Frames?"}));
    QCOMPARE(first.CaptionsSeen, (QStringList{"Generate", "Creating..."}));
    QVERIFY(first.Errors.isEmpty());
    QCOMPARE(Find<QPushButton>("Command1")->text(), QStringLiteral("Done!"));
    QVERIFY(ReadAll(path) == Golden("default.an8"));

    Seen second = Press({path, QStringLiteral("100")});
    // The caption of the finished run stays until the next one changes it, so the first prompt now
    // opens under Done!.
    QCOMPARE(second.CaptionsSeen.first(), QStringLiteral("Done!"));
    const QByteArray again = ReadAll(path);
    // A run numbers 16 spine bones and 41 threads of 6 bones, 16 + 246 = 262 in total. The first
    // run used 0 to 261, so the second begins at 262 and leaves the counter at 524.
    QVERIFY(again.contains("\r\njointangle { \" bone 262\" \"X\" track {"));
    QVERIFY(!again.contains("\" bone 261\" \"X\""));
    QCOMPARE(form_->RunGlobals().BoneCounter, 524);
  }

  void cancelledPromptsWriteNothing() {
    const QString path = Path("kept.an8");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    // Cancels the path prompt in the first round and the frame prompt in the second. Cancelling
    // prompt 0 shows one prompt and cancelling prompt 1 shows two, hence cancelAt + 1.
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
      std::deque<std::optional<QString>> answers = {path, QStringLiteral("100")};
      answers[static_cast<std::size_t>(cancelAt)] = std::nullopt;
      Seen script = Press(answers);
      QCOMPARE(script.Prompts.size(), cancelAt + 1);
      QVERIFY(script.Errors.isEmpty());
      QCOMPARE(Find<QPushButton>("Command1")->text(), QStringLiteral("Generate"));
      QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
      // The folder listing would also reveal a leftover temporary file.
      QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"kept.an8"});
    }
    // Matching the golden document, whose bones count from 0, shows that the cancelled runs used
    // up no bone numbers.
    Press({path, QStringLiteral("100")});
    QVERIFY(ReadAll(path) == Golden("default.an8"));
  }

  // Each row streams its values in the order of the columns added here. Rows about the path or the
  // frame count put a harmless text into Text6, since the test always types into some field.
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
    // The length is doubled to get the thread count: 2 * 1073741824 is 2147483648, one more than a
    // 32-bit integer holds.
    QTest::newRow("spine length doubled out of range")
        << "txtSpineLength"
        << "1073741824"
        << "wake.an8"
        << "100" << spineLength + "\"1073741824\" is out of range (overflow)";
    // Doubled, -0.3 is -0.6, which as a whole number becomes the last index -1.
    QTest::newRow("spine length gives no threads")
        << "txtSpineLength"
        << "-0.3"
        << "wake.an8"
        << "100"
        << spineLength +
               "\"-0.3\" gives no threads (the last thread index would be -1) "
               "(subscript out of range)";
    QTest::newRow("empty path") << "Text6"
                                << "x"
                                << ""
                                << "100"
                                << "no file path given (file error)";
    // Qt Test calls this function before init makes the folder for a row, so the message holds the
    // placeholder DIR and the test puts the real path in.
    QTest::newRow("missing folder")
        << "Text6"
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
    // A chain has one bone more than it has divisions, so -1 leaves none.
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
    QTest::newRow("frames empty") << "Text6"
                                  << "x"
                                  << "wake.an8"
                                  << ""
                                  << "the frame count: \"\" is not a number (type mismatch)";
    QTest::newRow("frames not a number")
        << "Text6"
        << "x"
        << "wake.an8"
        << "ten"
        << "the frame count: \"ten\" is not a number (type mismatch)";
    QTest::newRow("frames out of range")
        << "Text6"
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
    // An empty name stays empty; joined to the folder it would name the folder itself and miss the
    // case of no path.
    const QString target = path.isEmpty() ? QString() : Path(path.toLatin1().constData());
    // The earlier document sits at the usual target, so a run that truncated it before failing
    // would be caught below.
    QFile old(Path("wake.an8"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    Type(field.toLatin1().constData(), text);

    const Seen failed = Press({target, frames});
    QCOMPARE(failed.Errors, QStringList{message.replace(QStringLiteral("DIR"), dir_->path())});
    QCOMPARE(ReadAll(Path("wake.an8")), QByteArray("old\r\n"));
    // Directories are listed too, so creating the missing folder would also fail the row.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"wake.an8"});
    QCOMPARE(Find<QPushButton>("Command1")->text(), QStringLiteral("Generate"));
    QCOMPARE(form_->RunGlobals().BoneCounter, 0);

    // Put right, the next run writes the document the failed one never began.
    Type(field.toLatin1().constData(), DefaultFor(field));
    const Seen next = Press({Path("wake.an8"), QStringLiteral("100")});
    QVERIFY(next.Errors.isEmpty());
    QVERIFY(ReadAll(Path("wake.an8")) == Golden("default.an8"));
  }

  void summaryAndDrawingFollowTheTexts() {
    auto* summary = Find<QLabel>("Summary");
    auto* preview = Find<wakegen::WakePreview>("Preview");
    // 41 threads place 2 * 15 + 1 = 31 on the spine. At speed 5 the first pair ends at frame 5 + 1
    // + 4 * 5 = 26, and the twentieth pair runs 19 frames later: 45.
    QCOMPARE(summary->text(),
             QStringLiteral("41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not "
                            "placed; 262 bones; last key at frame 45"));
    QCOMPARE(preview->DrawnChains(), 31);

    Type("txtSpineDivs", QStringLiteral("3"));
    // Retries, as the summary may follow the typing with a delay. With 3 divisions 2 * 3 + 1 = 7
    // threads find a place and 4 + 246 = 250 bones remain.
    QTRY_COMPARE(summary->text(),
                 QStringLiteral("41 threads (20 pairs + 1), 7 placed on 4 spine bones, 34 not "
                                "placed; 250 bones; last key at frame 45"));
    QCOMPARE(preview->DrawnChains(), 7);

    Type("txtThrDiv", QStringLiteral("-2"));
    QTRY_COMPARE(summary->text(), QStringLiteral("Thread Divisions: \"-2\" gives a chain without "
                                                 "bones (subscript out of range)"));
    QCOMPARE(preview->DrawnChains(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // no dialog for a preview

    Type("txtThrDiv", QStringLiteral("5"));
    Type("txtSpineDivs", QStringLiteral("15"));
    QTRY_COMPARE(preview->DrawnChains(), 31);
    form_->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("form1-preview.png"));
    // The preview lives below the seed's controls and the window keeps its size.
    QVERIFY(preview->geometry().top() > Find("Command1")->geometry().bottom());
    QVERIFY(form_->rect().contains(preview->geometry()));

    // After a run the summary follows the numbering on.
    const QString path = Path("wake.an8");
    Press({path, QStringLiteral("100")});
    // The document still counts its bones from 0, so drawing previews has not advanced the
    // numbering used by runs.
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
    QCOMPARE(Find<QPushButton>("Command1")->text(), QStringLiteral("Generate"));

    Type("txtSpineDivs", QStringLiteral("15"));
    // Neither an empty text nor words in Text6 may alter the document.
    for (const QString& intensity : {QString(), QStringLiteral("full blast 99")}) {
      Type("Text6", intensity);
      // The first round moves the counter on by 262; without the reset the second would number its
      // bones from there and miss the golden document.
      form_->RunGlobals().BoneCounter = 0;
      Seen good = Press({path, QStringLiteral("100")});
      QVERIFY(good.Errors.isEmpty());
      QVERIFY(ReadAll(path) == Golden("default.an8"));
    }
  }
};

// Supplies main with a QApplication, which the widgets and the event filter need. The moc file is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
