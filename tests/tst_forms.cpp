// The main window and the About window, driven offscreen through the menu and
// the real controls.
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "qt/aboutbox.h"
#include "qt/appicon.h"
#include "qt/design.h"
#include "fakedialogs.h"
#include "faultyops.h"
#include "qt/mainform.h"
#include "messages.h"
#include "qtfixtures.h"
#include "windowcases.h"

using qtfixtures::makeState;
using qtfixtures::readFile;
using qtfixtures::writeFile;
using qtfixtures::writeFileAt;
using quorvane::Values;
using namespace qtforms;

namespace {
// Converts a UTF-8 view from the shared case tables into a QString using the view's own size, so a
// view without a terminating zero converts only its own bytes.
QString qtext(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// Turns a fixed-size array of UTF-8 views into a QStringList in the same order. For example,
// tabOrder compares the focus path against texts(windowcases::kTabOrder), and the data functions
// use it to turn table rows into QStringList columns.
template <std::size_t N>
QStringList texts(const std::array<std::string_view, N>& utf8) {
    QStringList list;
    for (std::string_view t : utf8) list.append(qtext(t));
    return list;
}

// A file name as the window shows it: with the system's own separators.
QString native(const QString& file) { return QDir::toNativeSeparators(file); }

// A name as messages show it, isolated from the text around it.
QString isolated(const QString& name) { return QChar(0x2068) + name + QChar(0x2069); }

// What the four boxes and the level list show, in visiting order.
struct Shown {
    // The current index of cmbLevel: -1 when nothing is selected, as at start and after a failed
    // first Load. startUpState shows that entry i reads i, so the index is also the level's
    // number.
    int level;
    // The texts of txtLives, txtShots, txtUpDown and txtLeftRight in that order, as shown()
    // collects them.
    QStringList texts;
    // The defaulted comparison lets one QCOMPARE check the level and all four texts at once.
    bool operator==(const Shown&) const = default;
};

// Drags `data` into the middle of `window` and drops it there, as a file
// manager does; whether the window took the drag.
bool dragAndDrop(QWidget* window, QMimeData& data) {
    // sendEvent delivers both events straight to `window`, so a child box under this point never
    // sees them; only the window's own handling of the position matters.
    const QPoint inside = window->rect().center();
    // The enter event goes first because a window that refuses it would get no drop from a real
    // drag; its acceptance is what the function returns.
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // The drop is sent even when the enter event was refused, so a test also sees that a refused
    // drag loads nothing.
    QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    // Only the enter event's answer is returned; the drop's own acceptance is not looked at.
    return enter.isAccepted();
}
}  // namespace

// Qt Test runs each private slot as one test, calling init before and cleanup after it, and each
// _data slot before its namesake to supply the rows. Every test therefore meets a freshly built
// and shown MainForm over fresh FakeDialogs, while dir_ lasts the whole run.
class TestForms : public QObject {
    Q_OBJECT

private slots:
    // Builds and shows a new main window for each test.
    void init();
    // Destroys the test's main window before the next one is built.
    void cleanup();

    // Layout, keyboard, accessibility and menu checks of the main window.
    void startUpState();
    void windowIsFixedWithoutMinMax();
    void geometry_data();
    void geometry();
    void captionsFit();
    void aboutCaptionsFit();
    void tabOrder();
    void clicksReachTheirControls_data();
    void clicksReachTheirControls();
    void accessibleNames();
    void menus();
    void typedLengthLimit_data();
    void typedLengthLimit();
    void pasteRule_data();
    void pasteRule();
    void levelTyping_data();
    void levelTyping();
    void altChordsTypeNothing_data();
    void altChordsTypeNothing();

    // Load, cancel, Exit and how controls are stacked.
    void loadShowsValues_data();
    void loadShowsValues();
    void secondLoadReplacesValues();
    void firstCancelShowsMessage();
    void cancelAfterLoadChangesNothing();
    void openDialogStarts_data();
    void openDialogStarts();
    void loadFailureKeepsEverything_data();
    void loadFailureKeepsEverything();
    void exitEndsEventLoop_data();
    void exitEndsEventLoop();
    void labelsLieBeneathControls();

    // How the boxes clamp typed values, and Save with its checks against a file changed on disk.
    void positionClamp_data();
    void positionClamp();
    void livesAndShotsAreNotClamped();
    void save_data();
    void save();
    void saveTwiceWritesTheSameBytes();
    void shortFileEndsAtLeftRightAfterSave();
    void overflowWritesNothing();
    void saveToVanishedFileCreatesNothing();
    void saveAsksBeforeWritingIntoAChangedFile_data();
    void saveAsksBeforeWritingIntoAChangedFile();
    void saveStaysWithItsFileWhileAsking_data();
    void saveStaysWithItsFileWhileAsking();

    // The About window: as built, as filled by the menu, and how it closes.
    void aboutBoxAsDesigned();
    void aboutGeometry_data();
    void aboutGeometry();
    void aboutFillsAndShowsModeless();
    void aboutTwiceKeepsOneWindow();
    void aboutExitThenAboutBuildsItAnew();
    void aboutExitAnswersAClickAtItsCentre();
    void aboutClosesByKey_data();
    void aboutClosesByKey();
    void loadAndSaveWithAboutOpen();
    void aboutGoesWithTheMainWindow();
    void closingTheMainWindowLeavesAboutOpen();

    // Files named at start or dropped, and how names appear in messages.
    void loadFileAsAtStart();
    void loadBadFileAtStartKeepsWindow();
    void messageAtStartWaitsForTheWindow();
    void nameThatIsNotUtf8_data();
    void nameThatIsNotUtf8();
    void dropLoadsOneFile_data();
    void dropLoadsOneFile();
    void namesInMessagesCannotDeceive_data();
    void namesInMessagesCannotDeceive();

    // Save failures injected through FaultyOps.
    void saveFaultKeepsWindowState_data();
    void saveFaultKeepsWindowState();

    // These build the real Qt boxes through QtDialogs, not FakeDialogs, so they check the parts
    // that FakeDialogs replaces in the other tests.
    void realOpenDialog();
    void realMessagesArePlainText();
    void realMessagesReadLeftToRight_data();
    void realMessagesReadLeftToRight();
    void realMessagesShowLongNamesWhole_data();
    void realMessagesShowLongNamesWhole();
    void realMessagesKeepMarksWhole_data();
    void realMessagesKeepMarksWhole();
    void realQuestionGoesAheadOnlyWhenAsked_data();
    void realQuestionGoesAheadOnlyWhenAsked();
    void realQuestionBlocksDrops_data();
    void realQuestionBlocksDrops();

private:
    // Looks up a named descendant of the main window only. qFatal ends the whole run instead of
    // returning null, so a renamed control fails here rather than on a null pointer later. About
    // window children must be searched from the AboutBox itself.
    template <class T>
    T* child(const char* name) const {
        T* widget = form_->findChild<T*>(QLatin1String(name));
        if (!widget) qFatal("no child %s", name);
        return widget;
    }
    // Static, and searches every top-level widget, because the About window is its own top-level
    // window rather than a child of form_.
    static AboutBox* openAboutBox();
    static void verifyCaptionsFit(const QWidget* window);
    static void verifyLabelsBeneath(const QWidget* window);
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    // The level and the four box texts as the window shows them now.
    Shown shown() const;
    // Writes a fresh state file into dir_ and returns its path; size defaults to 9000 bytes.
    QString stateFile(const QString& name, const Values& values, qsizetype size = 9000);
    // Opens the file through the fake Open dialog, as the user would through the File menu.
    void load(const QString& file);

    // One temporary directory for the whole run, so each test reuses fixed file names. stateFile
    // removes any earlier file before writing.
    QTemporaryDir dir_;
    // Records dialog titles, filters, start files, messages and questions, and supplies the queued
    // answers and confirmations.
    FakeDialogs dialogs_;
    // Held by pointer so cleanup, and tests such as aboutGoesWithTheMainWindow, can destroy the
    // window in the middle of a run.
    std::unique_ptr<MainForm> form_;
};

// dialogs_ is reset before the form is built, so answers queued and messages recorded by the
// previous test cannot reach this one.
void TestForms::init() {
    dialogs_ = FakeDialogs();
    form_ = std::make_unique<MainForm>(dialogs_);
    form_->show();
    // Waiting for exposure lets focus, geometry and childAt checks see a mapped window rather than
    // one still being created.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// Destroys the window while the test's locals are still in scope; aboutGoesWithTheMainWindow shows
// this also takes any open About window.
void TestForms::cleanup() { form_.reset(); }

Shown TestForms::shown() const {
    // Index and texts are read in the same order as Shown::texts, so expected values read left to
    // right as level, Lives, Shots, UpDown, LeftRight.
    return {child<QComboBox>("cmbLevel")->currentIndex(),
            {box("txtLives")->text(), box("txtShots")->text(), box("txtUpDown")->text(),
             box("txtLeftRight")->text()}};
}

QString TestForms::stateFile(const QString& name, const Values& values, qsizetype size) {
    const QString file = dir_.filePath(name);
    QFile::remove(file);  // a new file, even where an earlier test left a link
    // A missing fixture ends the run, since no check after it could mean anything.
    if (!writeFile(file, makeState(size, values))) qFatal("cannot write fixture");
    return file;
}

void TestForms::load(const QString& file) {
    // With no queued answer the fake Open dialog acts as cancelled, which firstCancelShowsMessage
    // relies on when it triggers Load directly.
    dialogs_.answers.append(file);
    action("mnuLoad")->trigger();
}

void TestForms::startUpState() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Quorvane Save State Editor"));
    QVERIFY(!action("mnuSave")->isEnabled());
    auto* level = child<QComboBox>("cmbLevel");
    // Fifty entries, and each entry's text is its index, so index and level number agree.
    QCOMPARE(level->count(), 50);
    for (int i = 0; i < level->count(); ++i) QCOMPARE(level->itemText(i), QString::number(i));
    // -1 means no selection, so an untouched window shows no level.
    QCOMPARE(level->currentIndex(), -1);
    QVERIFY(!level->isEditable());
    QCOMPARE(shown(), (Shown{-1, {"", "", "", ""}}));
    QVERIFY(form_->currentFile().isEmpty());
    QVERIFY(dialogs_.messages.isEmpty());
    QCOMPARE(child<QGroupBox>("Frame2")->title(), QStringLiteral("Pibbet Stats"));
    QCOMPARE(child<QGroupBox>("Frame1")->title(), QStringLiteral("Position"));
    // Focus starts on txtUpDown rather than on the first box in tab order.
    QCOMPARE(form_->focusWidget(), box("txtUpDown"));
    // The window icon has the sizes of the program's Windows icon that a
    // title bar or task switcher uses, up to 64 pixels: every size more is
    // decoded and sent to the X server before the window maps.
    QFile ico(QStringLiteral(ICON_FILE));
    QVERIFY(ico.open(QIODevice::ReadOnly));
    // An ICO file starts with a 6-byte header and then 16-byte directory entries; this reads the
    // header and room for up to 16 entries.
    const QByteArray header = ico.read(6 + 16 * 16);
    QList<QSize> icoSizes;
    // Byte 4 is the low byte of the image count. The quint8 casts keep bytes above 127 from
    // turning negative through a signed char.
    for (int i = 0; i < int(quint8(header[4])); ++i) {
        const int side = quint8(header[6 + 16 * i]);  // 0 stands for 256
        // Sizes of 0, meaning 256, and anything above 64 are left out, giving the list the window
        // icon must match.
        if (side != 0 && side <= 64) icoSizes.append(QSize(side, side));
    }
    QCOMPARE(icoSizes.size(), 5);
    // The comparison is between lists, so the icon must give the sizes in the same order as the
    // file.
    QCOMPARE(appIcon().availableSizes(), icoSizes);
    QCOMPARE(aboutPicture().size(), QSize(80, 80));
}

void TestForms::windowIsFixedWithoutMinMax() {
    // The central widget has the design's size; equal minimum and maximum sizes keep the user from
    // resizing the window.
    QCOMPARE(form_->centralWidget()->size(), twipSize(5055, 1815));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void TestForms::geometry_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
    for (const auto& place : windowcases::kMainPlaces) {
        // The row tag is the widget's object name; geometry() finds the widget with
        // currentDataTag().
        QTest::newRow(std::string(place.name).c_str())
            << qtext(place.parent) << twipRect(place.left, place.top, place.width, place.height);
    }
    // Line1 runs from (1200, 480) to (1080, 720): its bounding box.
    QTest::newRow("Line1") << "Frame1" << QRect(twipPoint(1080, 480), twipPoint(1200, 720));
}

void TestForms::geometry() {
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    // child() aborts the run if a row names a widget that does not exist.
    auto* widget = child<QWidget>(QTest::currentDataTag());
    // Parents other than the central widget are compared by object name, for example "Frame1" for
    // the controls inside that frame.
    const QString parentName = widget->parentWidget() == form_->centralWidget()
                                   ? QString()
                                   : widget->parentWidget()->objectName();
    QCOMPARE(parentName, parent);
    QCOMPARE(widget->geometry(), rect);
}

void TestForms::captionsFit() { verifyCaptionsFit(form_.get()); }

void TestForms::aboutCaptionsFit() {
    // Opened through the menu so the labels hold their filled-in texts; aboutBoxAsDesigned shows a
    // bare AboutBox holds only "Template".
    action("mnuAbout")->trigger();
    verifyCaptionsFit(openAboutBox());
}

void TestForms::verifyCaptionsFit(const QWidget* window) {
    // Offscreen runs without fonts cannot measure text, so the test is skipped rather than passed
    // on wrong metrics.
    if (QFontDatabase::families().isEmpty()) {
        QSKIP(
            "this platform draws without the system's fonts; a run on the system's own "
            "platform measures the captions");
    }
    // The captions are drawn in one of the fonts with the design's metrics,
    // never in a fallback the system chose.
    const QString drawnIn = QFontInfo(window->font()).family();
    // The family actually chosen must be one of designFont()'s families, since the widths below
    // hold only for those metrics.
    QVERIFY2(designFont().families().contains(drawnIn), qPrintable(drawnIn));
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Labels with no text hold pictures and have nothing to measure.
        if (label->text().isEmpty()) continue;  // a picture
        const QFontMetrics metrics(label->font());
        // Trailing blanks ("Email: ") draw nothing.
        const QRect needed = metrics.boundingRect(QRect(), 0, label->text().trimmed());
        // Width is measured on one line of trimmed text; height is measured with the label's own
        // alignment and rect, so wrapping is counted.
        QVERIFY2(needed.width() <= label->width(), qPrintable(label->text()));
        QVERIFY2(
            metrics.boundingRect(label->rect(), int(label->alignment()), label->text()).height() <=
                label->height(),
            qPrintable(label->text()));
    }
    for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
        // Strict less-than leaves room around a group box title for its frame.
        QVERIFY(QFontMetrics(frame->font()).horizontalAdvance(frame->title()) < frame->width());
    }
}

// Tab from the first goes through the table's order and round again.
void TestForms::tabOrder() {
    // Offscreen, the window must be made active before focusWidget() reports anything and Tab
    // moves focus.
    QApplication::setActiveWindow(form_.get());
    QStringList order;
    // The loop runs one more time than the table has entries, so the last name recorded shows
    // whether Tab wraps back to the first control.
    for (std::size_t i = 0; i <= windowcases::kTabOrder.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        order.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Expected: the whole table followed by its first entry again.
    QCOMPARE(order, texts(windowcases::kTabOrder) << qtext(windowcases::kTabOrder.front()));
}

void TestForms::clicksReachTheirControls_data() {
    QTest::addColumn<QString>("window");
    for (const auto& row : windowcases::kClickTargets) {
        QTest::newRow(std::string(row.control).c_str()) << qtext(row.window);
    }
}

// As a click finds its target: the topmost control under the pointer.
void TestForms::clicksReachTheirControls() {
    QFETCH(QString, window);
    // A stack-built AboutBox is enough because childAt works from geometry alone; it is never
    // shown.
    AboutBox about;
    // Rows name their window; any other name than "AboutBox" means the main window.
    QWidget* top = window == "AboutBox" ? static_cast<QWidget*>(&about) : form_.get();
    const auto* control = top->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(control);
    // The control's centre is mapped into the top window, because childAt takes the top window's
    // coordinates.
    const QPoint centre = control->mapTo(top, control->rect().center());
    const QWidget* hit = top->childAt(centre);
    // A child of the control, such as a combo box's inner parts, also counts as reaching it.
    QVERIFY2(hit == control || control->isAncestorOf(hit),
             qPrintable(hit ? hit->objectName() : QStringLiteral("nothing")));
}

void TestForms::accessibleNames() {
    QList<QPair<QByteArray, QString>> expected;
    for (const auto& named : windowcases::kScreenReaderNames) {
        // Object names are kept as QByteArray so child() can take them through constData().
        expected.append(qMakePair(QByteArray(named.control.data(), qsizetype(named.control.size())),
                                  qtext(named.name)));
    }
    // As a screen reader is told: named by the label, before and after a Load
    // (Qt would name a drop-down list by its entry), the entry as the value.
    for (const bool loaded : {false, true}) {
        if (loaded) load(stateFile("named.st0", {3, 5, 0, 128, 64}));
        for (const auto& [name, caption] : expected) {
            auto* control = child<QWidget>(name.constData());
            QCOMPARE(control->accessibleName(), caption);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), caption);
            bool hasBuddy = false;
            for (QLabel* label : form_->findChildren<QLabel*>()) {
                // The loop ends on the last label whose buddy is the control, and only that
                // label's text decides the result.
                if (label->buddy() == control) hasBuddy = label->text() == caption;
            }
            // The check fails if no label names the control as buddy, or if that label's text is
            // not the accessible name.
            QVERIFY2(hasBuddy, name.constData());
        }
    }
    QAccessibleInterface* level = QAccessible::queryAccessibleInterface(child<QWidget>("cmbLevel"));
    QCOMPARE(level->role(), QAccessible::ComboBox);
    QCOMPARE(level->text(QAccessible::Value), QStringLiteral("3"));
    // One child, the list of entries, which itself holds one child per level.
    QCOMPARE(level->childCount(), 1);  // the list of entries
    QCOMPARE(level->child(0)->childCount(), 50);
    QVERIFY(!level->state().expanded);
    // The first showMenuAction opens the list and the second closes it. QTRY polls while events
    // run, since the popup's state may change after the call returns.
    level->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(level->state().expanded);
    level->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!level->state().expanded);
}

void TestForms::menus() {
    const QList<QAction*> top = form_->menuBar()->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("&File"));
    QCOMPARE(top[1]->text(), QStringLiteral("Help"));
    QStringList file;
    for (QAction* item : top[0]->menu()->actions()) file.append(item->text());
    // The ampersands mark access keys: Load, Save and Exit are reached by L, S and x, while Help
    // has none.
    QCOMPARE(file, QStringList({"&Load", "&Save", "E&xit"}));
    QCOMPARE(top[1]->menu()->actions().size(), 1);
    QCOMPARE(action("mnuAbout")->text(), QStringLiteral("About"));
    // No action has a keyboard shortcut; the menus are reached by access keys only.
    for (QAction* item : form_->findChildren<QAction*>()) QVERIFY(item->shortcut().isEmpty());
}

void TestForms::typedLengthLimit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    for (const auto& row : windowcases::kTypingLimits) {
        // The row tag gives the box and how many characters it keeps, for example "txtLives takes
        // 3".
        QTest::addRow("%s takes %d", std::string(row.box).c_str(), int(row.kept.size()))
            << qtext(row.box) << qtext(row.typed) << qtext(row.kept);
    }
}

void TestForms::typedLengthLimit() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QLineEdit* edit = box(name.toLatin1().constData());
    edit->setFocus();
    // keyClicks sends the text key by key, so the box's limit cuts the typing off where it
    // applies.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), expected);

    // A paste that would exceed the limit is refused as a whole; one that
    // fits is taken.
    edit->clear();
    QApplication::clipboard()->setText(typed);
    // The whole typed text is pasted at once; where it is longer than the limit it is refused as a
    // whole and the box stays empty.
    edit->paste();
    QCOMPARE(edit->text(), QString());
    // A single digit fits in every box.
    QApplication::clipboard()->setText(QStringLiteral("7"));
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("7"));
}

void TestForms::pasteRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    for (const auto& row : windowcases::kPastes) {
        // The pasted text is percent-encoded in the row tag so line ends and other control
        // characters stay readable in the test log.
        QTest::addRow("%s: %s + %s", std::string(row.box).c_str(), std::string(row.before).c_str(),
                      qtext(row.pasted).toUtf8().toPercentEncoding().constData())
            << qtext(row.box) << qtext(row.before) << qtext(row.pasted) << qtext(row.after);
    }
}

// Every paste follows the core's rule: line ends go, and a paste that would
// go beyond the limit is refused whole.
void TestForms::pasteRule() {
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QLineEdit* edit = box(name.toLatin1().constData());
    // setText places the starting text without typing, so only the paste itself is subject to the
    // rule.
    edit->setText(before);
    edit->setFocus();
    // Moving the cursor to the end without selecting makes the paste append to the text instead of
    // replacing a selection.
    edit->end(false);
    QApplication::clipboard()->setText(pasted);
    edit->paste();
    QCOMPARE(edit->text(), after);
}

void TestForms::levelTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("level");
    for (const auto& row : windowcases::kLevelTyping) {
        QTest::newRow(std::string(row.typed).c_str()) << qtext(row.typed) << row.level;
    }
}

// Digits typed into the level list in quick succession find the level by
// its number.
void TestForms::levelTyping() {
    QFETCH(QString, typed);
    QFETCH(int, level);
    auto* list = child<QComboBox>("cmbLevel");
    list->setFocus();
    // keyClicks sends the digits without a pause between them, so the list treats them as one
    // search, and "12" finds level 12, not level 2.
    QTest::keyClicks(list, typed);
    QCOMPARE(list->currentIndex(), level);
}

void TestForms::altChordsTypeNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("typed");  // what the box holds afterwards, from "1"
    for (const char* name : {"txtLives", "txtShots", "txtUpDown", "txtLeftRight"}) {
        // Alt+H must leave "1" untouched, while a plain H types.
        QTest::newRow(qPrintable(QString(name) + ": Alt+H"))
            << name << Qt::KeyboardModifiers(Qt::AltModifier) << "1";
        QTest::newRow(qPrintable(QString(name) + ": H")) << name << Qt::KeyboardModifiers() << "1h";
        // What Windows reports for AltGr: it types.
        QTest::newRow(qPrintable(QString(name) + ": Ctrl+Alt+H"))
            << name << (Qt::AltModifier | Qt::ControlModifier) << "1h";
    }
}

// Under X11 an Alt chord that is no access key reached the box as a letter.
void TestForms::altChordsTypeNothing() {
    // The box starts at "1", so a letter that gets through shows as "1h".
    QFETCH(QString, name);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, typed);
    QLineEdit* edit = box(qPrintable(name));
    edit->setText("1");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_H, modifiers);
    QCOMPARE(edit->text(), typed);

    // The level list takes no letter or digit from an Alt chord either.
    auto* level = child<QComboBox>("cmbLevel");
    // Level 12 is chosen beforehand so that an Alt+4 reaching the list would visibly move it to 4.
    level->setCurrentIndex(12);
    level->setFocus();
    QTest::keyClick(level, Qt::Key_4, Qt::AltModifier);
    QCOMPARE(level->currentIndex(), 12);
}

void TestForms::loadShowsValues_data() {
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QStringList>("texts");
    for (const auto& row : windowcases::kLoadShows) {
        // stored is the five values written to the file, and texts is what the four boxes must
        // then show.
        QTest::newRow(std::string(row.label).c_str()) << row.stored << texts(row.texts);
    }
}

void TestForms::loadShowsValues() {
    QFETCH(Values, stored);
    QFETCH(QStringList, texts);
    const QString file = stateFile("show.st0", stored);
    load(file);
    // The fake records the Open dialog's title and filter exactly as given.
    QCOMPARE(dialogs_.titles, QStringList{"Quorvane Save State Editor .ns* file"});
    QCOMPARE(dialogs_.filters, QStringList{"NESticle Save State (*.st*)"});
    QCOMPARE(shown(), (Shown{stored[quorvane::kLevel], texts}));
    QCOMPARE(child<QComboBox>("cmbLevel")->currentText(), QString::number(stored[0]));
    QVERIFY(action("mnuSave")->isEnabled());
    // The current file is reported with the system's separators, which native() adds.
    QCOMPARE(form_->currentFile(), native(file));
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestForms::secondLoadReplacesValues() {
    const QString first = stateFile("first.st0", {1, 2, 3, 4, 5});
    const QString second = stateFile("second.st1", {40, 41, 42, 43, 44});
    load(first);
    // An edit that was never saved is also replaced by the second Load.
    box("txtLives")->setText("77");  // an unsaved edit is replaced too
    load(second);
    QCOMPARE(shown(), (Shown{40, {"41", "42", "43", "44"}}));
    QCOMPARE(form_->currentFile(), native(second));
    // The first Open dialog starts with no file and the second starts at the file loaded first.
    QCOMPARE(dialogs_.startFiles, QStringList({QString(), native(first)}));
}

void TestForms::firstCancelShowsMessage() {
    action("mnuLoad")->trigger();
    QCOMPARE(dialogs_.messages.size(), 1);
    const ShownMessage& message = dialogs_.messages.first();
    QCOMPARE(message.icon, QMessageBox::Information);
    QCOMPARE(message.title, QStringLiteral("Quorvane"));
    // The text is compared exactly, including its CR-LF line end.
    QCOMPARE(message.text,
             QStringLiteral("Please load a Pibbet File or\r\nim gonna go steal your princess."));
    QVERIFY(!action("mnuSave")->isEnabled());
    QCOMPARE(shown(), (Shown{-1, {"", "", "", ""}}));
}

void TestForms::cancelAfterLoadChangesNothing() {
    const QString file = stateFile("loaded.st0", {12, 5, 0, 128, 64});
    load(file);
    box("txtLives")->setText("9");
    // No answer is queued, so this Open dialog is cancelled; after a successful Load, cancelling
    // shows no message.
    action("mnuLoad")->trigger();  // cancelled
    QVERIFY(dialogs_.messages.isEmpty());
    // The unsaved edit "9" survives the cancel.
    QCOMPARE(shown(), (Shown{12, {"9", "0", "128", "64"}}));
    QVERIFY(action("mnuSave")->isEnabled());
    QCOMPARE(form_->currentFile(), native(file));
}

void TestForms::openDialogStarts_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("startsAt");
    for (const auto& row : windowcases::kOpenStarts) {
        // The enum is stored as an int and turned back into Before in the test.
        QTest::newRow(std::string(row.label).c_str()) << int(row.before) << qtext(row.startsAt);
    }
}

// The Open dialog starts at the last name a Load was given, read or not.
void TestForms::openDialogStarts() {
    QFETCH(int, before);
    QFETCH(QString, startsAt);
    using windowcases::Before;
    const QString loaded = stateFile("loaded.st0", {12, 5, 0, 128, 64});
    // Each case leaves the window in one state before the Open dialog whose start file is checked.
    switch (Before(before)) {
        case Before::nothing:
            break;
        case Before::load:
            load(loaded);
            break;
        case Before::failedLoad:
            // A Load of a missing file fails, but by the rule above its name still becomes the
            // next start file.
            load(dir_.filePath("missing.st0"));
            break;
        case Before::startFile:
            // loadAtStart is asynchronous, so QTRY waits until the file has loaded before the next
            // Open.
            form_->loadAtStart(qtfixtures::local(native(loaded)));
            QTRY_COMPARE(form_->currentFile(), native(loaded));
            break;
        case Before::drop: {
            // The drop goes through dragAndDrop, which must report the drag as taken.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(loaded)});
            QVERIFY(dragAndDrop(form_.get(), data));
            break;
        }
        case Before::cancelAfterLoad:
            // Load, then a cancelled Open; the cancel must not clear the start file.
            load(loaded);
            action("mnuLoad")->trigger();
            break;
    }
    action("mnuLoad")->trigger();
    // An empty startsAt expects no start file at all; otherwise the file in dir_ with the system's
    // separators.
    QCOMPARE(dialogs_.startFiles.last(),
             startsAt.isEmpty() ? QString() : native(dir_.filePath(startsAt)));
}

void TestForms::loadFailureKeepsEverything_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");  // -1: no file is written
    QTest::addColumn<int>("errorNumber");
    for (const auto& row : windowcases::kLoadFailures) {
        const QString name = row.name == "device" ? "/dev/null" : qtext(row.name);
        QTest::newRow(std::string(row.name).c_str()) << name << row.level << row.errorNumber;
    }
}

void TestForms::loadFailureKeepsEverything() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(int, errorNumber);
    // Device names are used as given, while other names are placed inside dir_.
    const bool device = name == "NUL" || name == "/dev/null";
    const QString bad = device ? name : QDir(dir_.path()).absoluteFilePath(name);
    // Rows whose name begins "folder" create a directory there, so the Load meets a folder instead
    // of a file.
    if (name.startsWith("folder")) QVERIFY(QDir().mkpath(bad));
    // A level of 0 or more writes a state file under the row's name, whose Load must still fail.
    if (level >= 0) stateFile(name, {std::uint8_t(level), 1, 2, 3, 4});
    // A device has no bytes to keep, so it is skipped in the before-and-after comparison.
    const QByteArray badBefore = device ? QByteArray() : readFile(bad);
    // The core's words for the failure; its own tests check them.
    const auto failure = quorvane::loadState(qtfixtures::local(bad));
    // A name that loads would make the rest of this test meaningless, so it is refused here.
    QVERIFY(!failure.ok());
    const QString reason = QString::fromStdString(failure.error().text);

    // Before any successful Load: Save stays disabled and the boxes empty.
    load(bad);
    QVERIFY(!action("mnuSave")->isEnabled());
    QCOMPARE(shown(), (Shown{-1, {"", "", "", ""}}));
    QCOMPARE(dialogs_.messages.size(), 1);
    const ShownMessage& message = dialogs_.messages.last();
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.title, QStringLiteral("Quorvane Save State Editor"));
    // The message wraps the native name in isolate characters and ends with the core's reason and
    // the row's error number.
    QCOMPARE(message.text, QStringLiteral("Could not load \"%1\".\n\n%2 (error %3).")
                               .arg(isolated(native(bad)), reason)
                               .arg(errorNumber));

    // After one: the loaded values, the edits and the current file all stay.
    const QString good = stateFile("good.st0", {12, 5, 0, 128, 64});
    load(good);
    // Shots becomes 7 as an unsaved edit, which the second failed Load must keep.
    box("txtShots")->setText("7");
    load(bad);
    QCOMPARE(shown(), (Shown{12, {"5", "7", "128", "64"}}));
    QCOMPARE(form_->currentFile(), native(good));
    QVERIFY(action("mnuSave")->isEnabled());
    QCOMPARE(dialogs_.messages.size(), 2);
    // For rows that write nothing, the failed Load must not have created the file.
    if (level < 0 && !name.startsWith("folder") && !device) QVERIFY(!QFile::exists(bad));
    // Save still writes into the file last loaded, never into the one that failed.
    action("mnuSave")->trigger();
    // No new message means this Save succeeded.
    QCOMPARE(dialogs_.messages.size(), 2);
    // The window's values go in order: level 12, Lives "5", Shots "7", UpDown "128", LeftRight
    // "64".
    QCOMPARE(readFile(good), makeState(9000, {12, 5, 7, 128, 64}));
    // The failed file is byte for byte unchanged.
    if (!device) QCOMPARE(readFile(bad), badBefore);
}

void TestForms::exitEndsEventLoop_data() {
    QTest::addColumn<bool>("aboutOpen");
    QTest::newRow("main window alone") << false;
    // The About window is open as well, and Exit must still end the program.
    QTest::newRow("About window open") << true;  // it keeps no program alive
}

void TestForms::exitEndsEventLoop() {
    QFETCH(bool, aboutOpen);
    // Opened through the menu and mapped before Exit, so Exit meets a real second window.
    if (aboutOpen) {
        action("mnuAbout")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(openAboutBox()));
    }
    // Exit is triggered from inside exec, so it acts on a running event loop.
    QTimer::singleShot(0, action("mnuExit"), &QAction::trigger);
    // Ends a loop that Exit did not end with a status of its own.
    QTimer watchdog;
    watchdog.callOnTimeout(qApp, [] { QCoreApplication::exit(1); });
    // Thirty seconds before the watchdog ends the loop with status 1, which fails the comparison
    // below.
    watchdog.start(30000);
    // exec returns 0 only if Exit ended the loop with status 0 before the watchdog fired.
    QCOMPARE(QApplication::exec(), 0);
}

void TestForms::labelsLieBeneathControls() { verifyLabelsBeneath(form_.get()); }

// Every label, line or picture lies beneath each button and box it overlaps,
// and a click on the centre of a button or box reaches it.
void TestForms::verifyLabelsBeneath(const QWidget* window) {
    int overlaps = 0;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Only line edits, combo boxes and push buttons are treated as controls that must stay on
        // top.
        if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control) &&
            !qobject_cast<QPushButton*>(control)) {
            continue;
        }
        const QWidget* parent = control->parentWidget();
        for (QObject* sibling : parent->children()) {
            auto* graphic = qobject_cast<QWidget*>(sibling);
            // Graphics are labels, including picture labels, and widgets whose names begin "Line".
            const bool isGraphic = qobject_cast<QLabel*>(sibling) ||
                                   (graphic && graphic->objectName().startsWith("Line"));
            if (!isGraphic || !graphic->geometry().intersects(control->geometry())) continue;
            ++overlaps;
            // Qt stacks a later sibling above an earlier one, so a lower index in children() means
            // the graphic lies beneath the control.
            QVERIFY2(parent->children().indexOf(sibling) < parent->children().indexOf(control),
                     qPrintable(graphic->objectName() + " over " + control->objectName()));
        }
        // The hit test uses the centre in the parent's coordinates, the same way a click finds the
        // topmost widget there.
        const QWidget* hit = parent->childAt(control->geometry().center());
        QVERIFY2(hit == control || control->isAncestorOf(hit), qPrintable(control->objectName()));
    }
    // The designs include overlaps, so finding none means the search did not run.
    QVERIFY(overlaps > 0);  // the designs have some
}

AboutBox* TestForms::openAboutBox() {
    AboutBox* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<AboutBox*>(window)) {
            // Two About windows at once breaks the single-window rule the tests rely on, so the
            // run ends.
            if (found) qFatal("more than one About window");
            found = about;
        }
    }
    // Null when no About window exists, which several tests check.
    return found;
}

void TestForms::aboutBoxAsDesigned() {
    // Nothing exists before the menu asks for it.
    QVERIFY(!openAboutBox());  // not created until asked for
    AboutBox box;
    const auto label = [&box](std::string_view name) {
        return box.findChild<QLabel*>(qtext(name));
    };
    for (const std::string_view name : windowcases::kAboutTemplated) {
        // A bare AboutBox holds "Template" in each templated label until the menu fills it.
        QCOMPARE(label(name)->text(), QStringLiteral("Template"));
    }
    for (const std::string_view name : windowcases::kAboutRevealed) {
        // Labels revealed by the menu start hidden; aboutFillsAndShowsModeless checks that they
        // show afterwards.
        QVERIFY(label(name)->isHidden());
    }
    QVERIFY(!box.findChild<QLabel*>("Label6_0")->isHidden());
}

void TestForms::aboutGeometry_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("bold");
    // Frame1's row comes first and sits directly on the AboutBox; every other row sits inside
    // Frame1.
    QTest::newRow("Frame1") << twipRect(120, 0, 4455, 3135) << false;
    for (const auto& place : windowcases::kAboutPlaces) {
        QTest::newRow(std::string(place.name).c_str())
            << twipRect(place.left, place.top, place.width, place.height) << place.bold;
    }
}

void TestForms::aboutGeometry() {
    QFETCH(QRect, rect);
    QFETCH(bool, bold);
    // A bare AboutBox is enough here, since geometry and font come from its design.
    AboutBox about;
    auto* widget = about.findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(widget);
    widget->ensurePolished();  // takes the style sheet's font
    // Frame1 is the only row whose parent is the window itself.
    const QString container =
        QTest::currentDataTag() == QByteArray("Frame1") ? "AboutBox" : "Frame1";
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), rect);
    QCOMPARE(widget->font().bold(), bold);
}

void TestForms::aboutFillsAndShowsModeless() {
    action("mnuAbout")->trigger();
    AboutBox* about = openAboutBox();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The window title is compared exactly as the design gives it.
    QCOMPARE(about->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(about->size(), twipSize(4680, 3240));
    // Equal minimum and maximum sizes fix the size, as for the main window.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(
        !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Non-modal, and the main window stays enabled behind it.
    QCOMPARE(about->windowModality(), Qt::NonModal);
    QVERIFY(form_->isEnabled());
    // Centred on the screen, give or take the window frame.
    const QPoint offCentre =
        about->frameGeometry().center() - about->screen()->availableGeometry().center();
    // The failure message shows only the x offset.
    QVERIFY2(std::max(std::abs(offCentre.x()), std::abs(offCentre.y())) <=
                 windowcases::kAboutOffCentre,
             qPrintable(QString::number(offCentre.x())));

    const auto label = [about](std::string_view name) {
        return about->findChild<QLabel*>(qtext(name));
    };
    for (const auto& filled : windowcases::kAboutFilled) {
        QCOMPARE(label(filled.control)->text(), qtext(filled.text));
    }
    for (const std::string_view name : windowcases::kAboutRevealed) {
        // The labels hidden in the bare AboutBox must now be visible.
        QVERIFY2(label(name)->isVisible(), name.data());
    }
    QVERIFY(!about->findChild<QLabel*>("Image1")->pixmap().isNull());
    // The picture is 80 by 80, the same size as aboutPicture() in startUpState.
    QCOMPARE(about->findChild<QLabel*>("Image1")->pixmap().size(), QSize(80, 80));
    QVERIFY(about->findChild<QLabel*>("lblProgramName")->font().bold());
    // Point sizes are compared exactly as fractional values.
    QCOMPARE(about->findChild<QLabel*>("lblProgramName")->font().pointSizeF(), 9.75);
    QCOMPARE(about->findChild<QLabel*>("lblProgramType")->font().pointSizeF(), 8.25);
    verifyLabelsBeneath(about);
}

void TestForms::aboutTwiceKeepsOneWindow() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> first = openAboutBox();
    // The text is changed so the second trigger can show whether it refills the same window.
    first->findChild<QLabel*>("lblProgramName")->setText("changed");
    action("mnuAbout")->trigger();
    // The same window is returned, not a second one.
    QCOMPARE(openAboutBox(), first.data());
    // The second trigger refilled the text it had before.
    QCOMPARE(first->findChild<QLabel*>("lblProgramName")->text(), QStringLiteral("Quorvane (NES)"));
}

void TestForms::aboutExitThenAboutBuildsItAnew() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> first = openAboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // A click on the Exit button closes the window.
    QTest::mouseClick(first->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    // QPointer becomes null once the window is deleted; QTRY keeps processing events until that
    // deletion happens.
    QTRY_VERIFY(first.isNull());  // closed and discarded
    QVERIFY(!openAboutBox());

    // A new window is built afresh, with its labels filled and revealed again.
    action("mnuAbout")->trigger();
    AboutBox* second = openAboutBox();
    QVERIFY(second);
    QCOMPARE(second->findChild<QLabel*>("lblProgramVersion")->text(), QStringLiteral("v1.00"));
    QVERIFY(second->findChild<QLabel*>("Label6_1")->isVisible());
}

void TestForms::aboutExitAnswersAClickAtItsCentre() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> about = openAboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // Through the window, as the mouse does, so whatever lies on top gets the click.
    auto* exit = about->findChild<QPushButton*>("cmdExit");
    // The click goes to the window handle at the button's centre in About's coordinates, so
    // whichever widget lies topmost there receives it.
    QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {},
                      exit->mapTo(about.data(), exit->rect().center()));
    QTRY_VERIFY(about.isNull());
}

void TestForms::aboutClosesByKey_data() {
    QTest::addColumn<int>("key");
    // Escape, Return and Enter each close the About window.
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestForms::aboutClosesByKey() {
    QFETCH(int, key);
    action("mnuAbout")->trigger();
    QPointer<AboutBox> about = openAboutBox();
    // Keys only reach an active window, so the test waits for that rather than for exposure.
    QVERIFY(QTest::qWaitForWindowActive(about));
    // The key goes through the window handle, so it follows the window's own focus and
    // default-button handling.
    QTest::keyClick(about->windowHandle(), Qt::Key(key));
    QTRY_VERIFY(about.isNull());
}

void TestForms::loadAndSaveWithAboutOpen() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> about = openAboutBox();
    const QString file = stateFile("about.st0", {12, 5, 0, 128, 64});
    load(file);
    // Load works while About is open, without it taking focus or modality.
    QCOMPARE(shown(), (Shown{12, {"5", "0", "128", "64"}}));
    box("txtLives")->setText("9");
    action("mnuSave")->trigger();
    QVERIFY(dialogs_.messages.isEmpty());
    // Save writes Lives "9" into the file, with no message.
    QCOMPARE(readFile(file), makeState(9000, {12, 9, 0, 128, 64}));
    // The About window is still there and visible after both actions.
    QVERIFY(about && about->isVisible());
}

void TestForms::aboutGoesWithTheMainWindow() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> about = openAboutBox();
    QVERIFY(about);
    // Destroying the main window also destroys the About window.
    form_.reset();
    QVERIFY(about.isNull());
}

void TestForms::closingTheMainWindowLeavesAboutOpen() {
    action("mnuAbout")->trigger();
    QPointer<AboutBox> about = openAboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    bool aboutOpenAfterMainClosed = false;
    // Both steps run inside exec, so closing behaves as it does in a running program.
    QTimer::singleShot(0, form_.get(), [&] {
        form_->close();
        // Runs only if closing the main window did not end the program.
        QTimer::singleShot(0, about, [&] {
            // Records whether About stayed visible once the main window was gone.
            aboutOpenAfterMainClosed = about->isVisible();
            // Closing the last window ends the event loop with status 0 under Qt's default
            // quit-on-last-window rule.
            about->close();  // the last window: the program ends
        });
    });
    // Keeps a program that would not end from hanging the suite; it ends the
    // loop with a status of its own.
    QTimer watchdog;
    watchdog.callOnTimeout(qApp, [] { QCoreApplication::exit(1); });
    // Thirty seconds, after which the loop ends with status 1 and the comparison fails.
    watchdog.start(30000);
    QCOMPARE(QApplication::exec(), 0);
    // exec returning 0 is not enough by itself; About must also have been open after the main
    // window closed.
    QVERIFY(aboutOpenAfterMainClosed);
}

void TestForms::positionClamp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("typed");  // typed key by key, or set by the program
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("changes");  // textChanged signals for the last step
    // Each position box is tried both typed key by key and set by the program.
    for (const char* name : {"txtUpDown", "txtLeftRight"}) {
        for (bool typed : {true, false}) {
            const QString how = typed ? "typed" : "set";
            const auto row = [&](const char* tag) -> QTestData& {
                return QTest::addRow("%s %s %s", name, qPrintable(how), tag)
                       << QString(name) << typed;
            };
            // A clamp replaces the text: a second change.
            for (const auto& clamp : windowcases::kPositionClamps) {
                row(std::string(clamp.text).c_str())
                    << qtext(clamp.text) << qtext(clamp.kept) << (clamp.text == clamp.kept ? 1 : 2);
            }
        }
    }
    QTest::newRow("txtUpDown set empty") << "txtUpDown" << false << ""
                                         << "" << 1;
    // The program may set more digits than typing allows; "1000" clamps to "255" in two changes.
    QTest::newRow("txtUpDown set beyond the typing limit") << "txtUpDown" << false << "1000"
                                                           << "255" << 2;
}

void TestForms::positionClamp() {
    QFETCH(QString, name);
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, changes);
    QLineEdit* edit = box(name.toLatin1().constData());
    edit->setText("1");  // something to change from, even for the empty text
    edit->setFocus();
    // With everything selected, the first key typed replaces the "1".
    edit->selectAll();
    // All but the last character are typed before the spy exists, so it counts only the final
    // step's signals.
    if (typed && text.size() > 1) QTest::keyClicks(edit, text.chopped(1));
    // The box is cleared before the spy, so setting "" afterwards changes nothing.
    if (!typed && text.isEmpty()) edit->clear();
    QSignalSpy spy(edit, &QLineEdit::textChanged);
    // For "300" typed, "30" goes in first and the spy sees only the "0" and any clamp after it.
    if (typed) QTest::keyClicks(edit, text.right(1));
    if (!typed) edit->setText(text);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(spy.size(), text.isEmpty() ? 0 : changes);  // the nested change runs once
}

void TestForms::livesAndShotsAreNotClamped() {
    for (const char* name : {"txtLives", "txtShots"}) {
        // Lives and Shots keep out-of-range text as typed; overflowWritesNothing shows Save
        // rejects it.
        box(name)->setText("-1");
        QCOMPARE(box(name)->text(), QStringLiteral("-1"));
        box(name)->setText("300");
        QCOMPARE(box(name)->text(), QStringLiteral("300"));
    }
}

void TestForms::save_data() {
    QTest::addColumn<Values>("stored");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("texts");  // what is set into the four boxes
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<Values>("expected");
    for (const auto& row : windowcases::kSaves) {
        // texts are what the test puts into the four boxes, shownAfter is what they show after
        // Save, and written is the values expected in the file.
        QTest::newRow(std::string(row.label).c_str()) << row.stored << row.level << texts(row.texts)
                                                      << texts(row.shownAfter) << row.written;
    }
}

void TestForms::save() {
    QFETCH(Values, stored);
    QFETCH(int, level);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shownAfter);
    QFETCH(Values, expected);
    const QString file = stateFile("save.st0", stored);
    load(file);
    // The level is chosen by index, which equals the level's number.
    child<QComboBox>("cmbLevel")->setCurrentIndex(level);
    const char* names[] = {"txtLives", "txtShots", "txtUpDown", "txtLeftRight"};
    // The names follow Shown's order, so texts[i] goes into the i-th box.
    for (int i = 0; i < 4; ++i) box(names[i])->setText(texts[i]);

    action("mnuSave")->trigger();

    QVERIFY(dialogs_.messages.isEmpty());
    // The whole 9000-byte file is compared, so any stray write would show.
    QCOMPARE(readFile(file), makeState(9000, expected));
    QCOMPARE(shown(), (Shown{level, shownAfter}));  // saving changes no text
}

void TestForms::saveTwiceWritesTheSameBytes() {
    FaultyOps recorder;
    MainForm form(dialogs_, recorder.ops());
    const QString file = stateFile("twice.st0", {33, 250, 17, 0, 255});
    const QByteArray before = readFile(file);
    dialogs_.answers.append(file);
    // Its own form is built with the recording ops; form_ is left alone.
    form.findChild<QAction*>("mnuLoad")->trigger();
    form.findChild<QAction*>("mnuSave")->trigger();
    form.findChild<QAction*>("mnuSave")->trigger();
    QVERIFY(dialogs_.messages.isEmpty());
    QVERIFY(dialogs_.questions.isEmpty());  // the second Save knows the first one's file
    // Ten byte writes: two Saves each writing the five values.
    QCOMPARE(recorder.count("writeByte"), 10);
    // The values never changed, so both Saves wrote back the bytes the file already held.
    QCOMPARE(readFile(file), before);
}

void TestForms::shortFileEndsAtLeftRightAfterSave() {
    // An 8290-byte file, too short to hold the two position values.
    const QString file = stateFile("short.st0", {3, 4, 5, 6, 7}, 8290);
    const QByteArray before = readFile(file);
    load(file);
    // The position boxes show 0 although the fixture was given 6 and 7, since the short file does
    // not hold them.
    QCOMPARE(shown(), (Shown{3, {"4", "5", "0", "0"}}));
    box("txtLeftRight")->setText("99");
    action("mnuSave")->trigger();
    const QByteArray after = readFile(file);
    // Save grows the file from 8290 to 8304 bytes.
    QCOMPARE(after.size(), qsizetype(8304));
    // Bytes that were there before stay as they were; only the new end is added.
    QCOMPARE(after.left(before.size()), before);
    // The last byte is the LeftRight value typed, 99.
    QCOMPARE(int(std::uint8_t(after.back())), 99);
}

void TestForms::overflowWritesNothing() {
    const QString file = stateFile("overflow.st0", {12, 5, 0, 128, 64});
    const QByteArray before = readFile(file);
    load(file);
    child<QComboBox>("cmbLevel")->setCurrentIndex(20);
    // "-1" cannot be stored in a byte, so Save must refuse before writing anything.
    box("txtLives")->setText("-1");
    box("txtShots")->setText("7");

    action("mnuSave")->trigger();

    // The file is unchanged, even though the level and Shots were valid.
    QCOMPARE(readFile(file), before);
    QCOMPARE(dialogs_.messages.size(), 1);
    const QString text = dialogs_.messages.first().text;
    QCOMPARE(dialogs_.messages.first().icon, QMessageBox::Warning);
    for (const QString& part : {native(file), QStringLiteral("Lives"), QStringLiteral("\"-1\""),
                                QStringLiteral("Overflow"), QStringLiteral("error 6")}) {
        QVERIFY2(text.contains(part), qPrintable(text));
    }
    // The window keeps every value, the bad one included, so the user can correct it.
    QCOMPARE(shown(), (Shown{20, {"-1", "7", "128", "64"}}));
    QVERIFY(action("mnuSave")->isEnabled());
}

void TestForms::saveToVanishedFileCreatesNothing() {
    const QString file = stateFile("vanished.st0", {12, 5, 0, 128, 64});
    load(file);
    // The file is removed after Load, so Save finds nothing to write into.
    QVERIFY(QFile::remove(file));
    box("txtLives")->setText("9");
    action("mnuSave")->trigger();
    // Save never creates the file again.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(dialogs_.messages.size(), 1);
    QVERIFY(dialogs_.messages.first().text.contains(native(file)));
    QVERIFY(dialogs_.messages.first().text.contains("error 53"));
    // The edited Lives "9" stays in the window.
    QCOMPARE(shown(), (Shown{12, {"9", "0", "128", "64"}}));
}

void TestForms::saveAsksBeforeWritingIntoAChangedFile_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("writeAnyway");
    // What happened, around the name, and what Write Anyway does.
    QTest::addColumn<QStringList>("says");
    using windowcases::Change;
    for (const auto& row : windowcases::kDrifts) {
        // The enum becomes a string column that the test compares.
        const char* change = row.change == Change::replace     ? "replace"
                             : row.change == Change::rewrite   ? "rewrite"
                             : row.change == Change::truncate  ? "truncate"
                                                               : "level 60";
        // says holds the text before the name, after it, and the closing paragraph.
        QTest::newRow(std::string(row.label).c_str()) << change << row.writeAnyway << texts(row.says);
    }
}

void TestForms::saveAsksBeforeWritingIntoAChangedFile() {
    QFETCH(QString, change);
    QFETCH(bool, writeAnyway);
    QFETCH(QStringList, says);
    const QString file = stateFile("slot3.st3", {12, 5, 0, 128, 64});
    load(file);
    box("txtLives")->setText("9");
    // The emulator saves the same slot again: in place, or as a new file.
    const QString other = dir_.filePath("other.tmp");
    // "replace" and "level 60" write a new file of 8500 bytes and rename it over the loaded path,
    // levels 30 and 60.
    if (change == "replace" || change == "level 60") {
        const std::uint8_t level = change == "replace" ? 30 : 60;
        QVERIFY(writeFile(other, makeState(8500, {level, 31, 32, 33, 34})));
        QVERIFY(QFile::remove(file) && QFile::rename(other, file));
    } else if (change == "rewrite") {
        // "rewrite" writes new values in place at the same size.
        QVERIFY(writeFile(file, makeState(9000, {30, 31, 32, 33, 34})));
    } else {
        // Otherwise the file is truncated to 100 bytes.
        QVERIFY(QFile::resize(file, 100));
    }
    // A snapshot of what the emulator left, so a declined write can be shown to change nothing.
    const QByteArray changedOnDisk = readFile(file);

    // The fake answers the one question with this value.
    dialogs_.confirmations.append(writeAnyway);
    action("mnuSave")->trigger();

    QCOMPARE(dialogs_.questions.size(), 1);
    const AskedQuestion& question = dialogs_.questions.first();
    QCOMPARE(question.title, QStringLiteral("Quorvane Save State Editor"));
    // The question gives the part before the name, the isolated name, the rest of that line, a
    // blank line, a second part and a closing passage.
    QCOMPARE(question.text, says[0] + isolated(native(file)) + says[1] + "\n\n" + says[2] +
                                qtext(windowcases::kDriftClosing));
    QCOMPARE(question.goAhead, QStringLiteral("&Write Anyway"));
    QVERIFY(dialogs_.messages.isEmpty());
    QCOMPARE(shown(), (Shown{12, {"9", "0", "128", "64"}}));  // the user's values stay
    // Declining leaves the changed file as it is on disk.
    if (!writeAnyway) {
        QCOMPARE(readFile(file), changedOnDisk);
        return;
    }
    QByteArray written = changedOnDisk;
    // Write Anyway writes into the changed file: a file shorter than kFieldsEnd, such as the
    // 100-byte one, is padded with zeros to that length first.
    written.resize(std::max<qsizetype>(written.size(), quorvane::kFieldsEnd), '\0');
    const Values values{12, 9, 0, 128, 64};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The five values are then placed at their field offsets; every other byte stays as the
        // emulator left it.
        written[qsizetype(quorvane::kFields[i].offset())] = char(values[i]);
    }
    QCOMPARE(readFile(file), written);
    // What was written is what the next Save expects: no second question.
    box("txtShots")->setText("3");
    // The file now matches what this Save wrote, so the next Save asks nothing and writes Shots 3.
    action("mnuSave")->trigger();
    QCOMPARE(dialogs_.questions.size(), 1);
    QCOMPARE(std::uint8_t(readFile(file)[qsizetype(quorvane::kFields[quorvane::kShots].offset())]),
             3);
}

void TestForms::saveStaysWithItsFileWhileAsking_data() {
    QTest::addColumn<QString>("meanwhile");      // what happens while the first question is open
    QTest::addColumn<QList<bool>>("answers");    // Write Anyway or not, question by question
    QTest::addColumn<QStringList>("questions");  // how each question begins after the name
    QTest::addColumn<QString>("written");        // which file holds the values afterwards
    using windowcases::Meanwhile;
    for (const auto& row : windowcases::kWhileAsking) {
        // The strings follow the enum order, indexed by its value.
        static const char* const meanwhile[] = {"nothing", "link", "change", "drop", "load", "save"};
        static const char* const holder[] = {"loaded", "victim", "none"};
        QList<bool> answers;
        QStringList questions;
        for (int answer : row.answers) {
            // Negative entries mark unused slots of a fixed-size row and are skipped.
            if (answer < 0) continue;
            answers.append(answer == 1);
            // After Write Anyway the file is looked at again: a link now leads elsewhere.
            questions.append(qtext(questions.isEmpty() || row.meanwhile != Meanwhile::link
                                      ? windowcases::kChangedBegins
                                      : windowcases::kAnotherBegins));
        }
        // written names which file must end up holding the window's values: the loaded one,
        // victim, or neither.
        QTest::newRow(std::string(row.label).c_str())
            << meanwhile[int(row.meanwhile)] << answers << questions << holder[int(row.written)];
    }
}

// A Save belongs to the file and the values it started with: Write Anyway
// writes only into the file as the question found it, and nothing done
// while the question is open moves the Save to another file or other values.
void TestForms::saveStaysWithItsFileWhileAsking() {
    QFETCH(QString, meanwhile);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, written);
    namespace fs = std::filesystem;
    const QString file = stateFile("slot.st0", {12, 5, 0, 128, 64});
    const QString victim = stateFile("victim.st0", {20, 21, 22, 23, 24});
    const QString other = stateFile("other.st4", {7, 6, 5, 4, 3});
    load(file);
    box("txtLives")->setText("9");
    // The loaded file's time is set ten seconds back, so a change made while the question is open
    // gets a later time even on a file system with coarse timestamps.
    fs::last_write_time(qtfixtures::local(file),
                        fs::last_write_time(qtfixtures::local(file)) - std::chrono::seconds(10));
    const QByteArray loadedBefore = readFile(file);
    const QByteArray victimBefore = readFile(victim);
    const QByteArray otherBefore = readFile(other);

    dialogs_.confirmations = answers;
    // The mutable counter makes the action happen only while the first question is open.
    dialogs_.whileAsking = [&, asked = 0]() mutable {
        if (++asked > 1) return;
        if (meanwhile == "link") {
            fs::remove(qtfixtures::local(file));
            // The loaded path becomes a link to victim, so a Save that looked at the file again
            // would write victim.
            fs::create_symlink(qtfixtures::local(victim), qtfixtures::local(file));
        } else if (meanwhile == "change") {
            QFile f(file);
            // A byte is changed in place at the Shots offset during the question.
            QVERIFY(f.open(QIODevice::ReadWrite) &&
                    f.seek(quorvane::kFields[quorvane::kShots].offset()) && f.putChar(char(77)));
        } else if (meanwhile == "drop") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            // A drop during the question is refused.
            QVERIFY(!dragAndDrop(form_.get(), data));
        } else if (meanwhile == "load") {
            dialogs_.answers.append(other);
            action("mnuLoad")->trigger();
            // No second Open dialog appears; the titles still hold only the first Load's.
            QVERIFY(dialogs_.titles.size() == 1);  // no Open dialog while the question is open
        } else if (meanwhile == "save") {
            // A second Save during the question.
            action("mnuSave")->trigger();
        }
    };
    action("mnuSave")->trigger();

    // Each question's text after the isolated name must begin as the table says.
    QCOMPARE(dialogs_.questions.size(), questions.size());
    for (qsizetype i = 0; i < questions.size(); ++i) {
        QVERIFY2(dialogs_.questions[i].text.contains(isolated(native(file)) + questions[i]),
                 qPrintable(dialogs_.questions[i].text));
    }
    QVERIFY(dialogs_.messages.isEmpty());
    // The current file, the values shown and the other file are all unchanged, whatever happened
    // during the question.
    QCOMPARE(form_->currentFile(), native(file));
    QCOMPARE(shown(), (Shown{12, {"9", "0", "128", "64"}}));
    QCOMPARE(readFile(other), otherBefore);
    // Takes the bytes by value, so each call edits its own copy.
    const auto edited = [](QByteArray bytes) {  // the window's five values written
        const Values values{12, 9, 0, 128, 64};
        for (std::size_t i = 0; i < values.size(); ++i) {
            bytes[qsizetype(quorvane::kFields[i].offset())] = char(values[i]);
        }
        return bytes;
    };
    // Victim holds the window's values only for rows where it is the target.
    QCOMPARE(readFile(victim), written == "victim" ? edited(victimBefore) : victimBefore);
    if (meanwhile == "link") return;  // the loaded file is gone from its path
    if (written == "loaded") {
        QCOMPARE(readFile(file), edited(loadedBefore));
    } else {
        // Lives still holds 5 from the fixture, so the values were not written into it.
        QCOMPARE(readFile(file)[qsizetype(quorvane::kFields[quorvane::kLives].offset())], char(5));
    }
}

void TestForms::loadFileAsAtStart() {
    const QString file = stateFile("start.st3", {12, 5, 0, 128, 64});
    form_->loadAtStart(qtfixtures::local(native(file)));
    QCOMPARE(shown(), (Shown{-1, {"", "", "", ""}}));  // not before the event loop runs
    // QTRY lets the event loop run until the deferred Load has filled the window.
    QTRY_COMPARE(shown(), (Shown{12, {"5", "0", "128", "64"}}));
    QVERIFY(action("mnuSave")->isEnabled());
    QCOMPARE(form_->currentFile(), native(file));
}

void TestForms::loadBadFileAtStartKeepsWindow() {
    const QString file = dir_.filePath("nothing-here.st0");
    form_->loadAtStart(qtfixtures::local(native(file)));
    // The failure is reported through the same message as a menu Load.
    QTRY_COMPARE(dialogs_.messages.size(), 1);
    QVERIFY(dialogs_.messages.first().text.contains(native(file)));
    QVERIFY(form_->isVisible());
    QVERIFY(!action("mnuSave")->isEnabled());
    QCOMPARE(shown(), (Shown{-1, {"", "", "", ""}}));
    // The failed Load created no file.
    QVERIFY(!QFile::exists(file));
}

// Named before the window shows, a file that cannot be loaded is reported
// over the window once it is on the screen, not in a corner of it.
void TestForms::messageAtStartWaitsForTheWindow() {
    // A form of its own that is not yet shown; form_ is left alone.
    MainForm form(dialogs_);
    form.loadAtStart(qtfixtures::local(dir_.filePath("nothing-here.st0")));
    // Five passes of event processing while the window is hidden give a queued message the chance
    // to come too early.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QVERIFY(dialogs_.messages.isEmpty());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The message appears once the window is shown, and the fake records that it was placed over a
    // visible window.
    QTRY_COMPARE(dialogs_.messages.size(), 1);
    QVERIFY(dialogs_.messages.first().overShownWindow);
}

// A file manager passes names as the bytes they are, on the command line or
// percent-encoded in a drag; not all are UTF-8.
void TestForms::nameThatIsNotUtf8_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("command line") << false;
    QTest::newRow("dropped") << true;
}

void TestForms::nameThatIsNotUtf8() {
#ifdef Q_OS_UNIX
    QFETCH(bool, dropped);
    // "café.st0" in Latin-1: the é is a byte that UTF-8 never has on its own.
    const std::filesystem::path file =
        QFile::encodeName(dir_.path()).toStdString() + "/caf\xe9.st0";
    QVERIFY(writeFileAt(file, makeState(9000, {12, 5, 0, 128, 64})));
    // Removes the file when the test returns, including when a check fails.
    const auto removeFile = qScopeGuard([&] { std::filesystem::remove(file); });

    if (dropped) {
        QMimeData data;
        // The raw bytes are percent-encoded into a text/uri-list with "/" left as is, the form a
        // file manager sends.
        data.setData("text/uri-list",
                     "file://" + QByteArray(file.c_str()).toPercentEncoding("/") + "\r\n");
        QVERIFY(dragAndDrop(form_.get(), data));
    } else {
        // The command-line form passes the byte path as it is.
        form_->loadAtStart(file);
    }
    QTRY_COMPARE(shown(), (Shown{12, {"5", "0", "128", "64"}}));
    // The window shows the byte that is not UTF-8 as U+FFFD, while Save still uses the real bytes.
    QCOMPARE(form_->currentFile(), dir_.path() + QStringLiteral("/caf\uFFFD.st0"));
    box("txtLives")->setText("9");
    action("mnuSave")->trigger();
    QVERIFY(dialogs_.messages.isEmpty());
    // Reading back through the core by the byte path finds Lives 9, so Save reached the right
    // file.
    QCOMPARE(quorvane::loadState(file).value().values, (Values{12, 9, 0, 128, 64}));
#else
    QSKIP("names on Windows are UTF-16 text; this is about POSIX bytes");
#endif
}

void TestForms::dropLoadsOneFile_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one file") << 1 << QString() << true;
    // A file URL whose host is localhost counts as local.
    QTest::newRow("one file on localhost") << 1 << QStringLiteral("localhost") << true;
    QTest::newRow("two files") << 2 << QString() << false;
}

void TestForms::dropLoadsOneFile() {
    QFETCH(int, files);
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    const QString file = stateFile("dropped.st0", {7, 6, 5, 4, 3});
    QUrl url = QUrl::fromLocalFile(file);
    url.setHost(host);
    QMimeData data;
    // files copies of the same URL; two are refused even though both name one file.
    data.setUrls(QList<QUrl>(files, url));
    QCOMPARE(dragAndDrop(form_.get(), data), accepted);

    // A refused drop leaves the window empty, as at start.
    const Shown expected = accepted ? Shown{7, {"6", "5", "4", "3"}} : Shown{-1, {"", "", "", ""}};
    QCOMPARE(shown(), expected);
    for (const char* name : {"txtLives", "txtShots", "txtUpDown", "txtLeftRight"}) {
        QVERIFY2(!box(name)->acceptDrops(), name);  // so a drop on a box reaches the window
    }
}

void TestForms::namesInMessagesCannotDeceive_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    for (const auto& row : windowcases::kDeceptiveNames) {
        // The row tag is the shown form, which is printable where the name itself is not.
        QTest::newRow(qtext(row.shown).toUtf8().constData()) << qtext(row.name) << qtext(row.shown);
    }
}

// The message shows the name's invisible characters as marks, the name
// isolated, so it reads neither reversed nor as two messages.
void TestForms::namesInMessagesCannotDeceive() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The file does not exist, so the Load fails and shows a message naming it.
    load(dir_.filePath(name));
    QCOMPARE(dialogs_.messages.size(), 1);
    const QString text = dialogs_.messages.first().text;
    // The name must appear in its shown form, isolated, with the sentence's closing quote right
    // after it.
    QVERIFY2(text.startsWith("Could not load \"" + isolated(native(dir_.filePath(shown))) +
                             "\".\n\n"),
             qPrintable(text));
    // Only the two line ends of the message's blank line; none come from the name.
    QCOMPARE(text.count('\n'), 2);
    // Neither character is left raw in the text.
    QVERIFY(!text.contains(QChar(0x202E)) && !text.contains(QChar(0x200B)));
}

void TestForms::saveFaultKeepsWindowState_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("errorNumber");
    for (const auto& row : windowcases::kSaveFaults) {
        QTest::addRow("%s %d", std::string(row.call).c_str(), row.at)
            << qtext(row.call) << row.at << row.errorNumber;
    }
}

void TestForms::saveFaultKeepsWindowState() {
    QFETCH(QString, call);
    QFETCH(int, at);
    QFETCH(int, errorNumber);
    // The fault hits the at-th call of the named operation, with the row's error number and the
    // text "Injected failure".
    FaultyOps faulty(call.toStdString(), at, {errorNumber, "Injected failure"});
    MainForm form(dialogs_, faulty.ops());
    const QString file = stateFile("faulty.st0", {12, 5, 0, 128, 64});
    dialogs_.answers.append(file);
    form.findChild<QAction*>("mnuLoad")->trigger();
    // A text that is not a whole number is left in Lives; the expected message is still the
    // injected one.
    form.findChild<QLineEdit*>("txtLives")->setText("2.5");

    form.findChild<QAction*>("mnuSave")->trigger();

    QCOMPARE(dialogs_.messages.size(), 1);
    // The message reports the injected failure and its error number against the isolated native
    // name.
    QCOMPARE(dialogs_.messages.first().text,
             QStringLiteral("Could not save \"%1\".\n\nInjected failure (error %2).")
                 .arg(isolated(native(file)))
                 .arg(errorNumber));
    QCOMPARE(form.findChild<QLineEdit*>("txtLives")->text(), QStringLiteral("2.5"));
    QCOMPARE(form.findChild<QComboBox*>("cmbLevel")->currentIndex(), 12);
    QVERIFY(form.findChild<QAction*>("mnuSave")->isEnabled());
    QCOMPARE(form.currentFile(), native(file));
    // Every handle opened was closed again, even though the Save failed partway.
    QCOMPARE(faulty.opened, faulty.closed);
}

void TestForms::realOpenDialog() {
    const QString file = stateFile("start.st2", {});
    // The dialog is built but never shown, so its settings can be read directly.
    const auto dialog = QtDialogs::openDialog(form_.get(), "Title", file, "Filter (*.st*)");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
    QCOMPARE(dialog->nameFilters(), QStringList{"Filter (*.st*)"});
    // Both the folder and the selected file come from the start file given.
    QCOMPARE(dialog->directory().absolutePath(), QFileInfo(file).absolutePath());
    QCOMPARE(dialog->selectedFiles(), QStringList{file});
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->parentWidget(), form_.get());
}

void TestForms::realMessagesArePlainText() {
    // A name made of markup: a box taking rich text would render a heading and an image.
    const QString name = "<h1>BIG</h1><img src=\"/tmp/x.png\">.st0";
    const auto message =
        QtDialogs::messageBox(form_.get(), QMessageBox::Warning, "Title", "Could not load " + name);
    const auto question = QtDialogs::question(form_.get(), "Title", name + " changed", "&Go");
    for (const QMessageBox* box : {message.get(), question.get()}) {
        // Both the box and its inner label take the text as plain text, so the markup shows as
        // written.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(box->text().contains(name));
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(message->icon(), QMessageBox::Warning);
    QCOMPARE(message->buttons().size(), 1);
    // A message has one button only, OK.
    QCOMPARE(message->standardButtons(), QMessageBox::Ok);
}

void TestForms::realMessagesReadLeftToRight_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << QStringLiteral("saves/slot1.st0");
    QTest::newRow("Hebrew") << QStringLiteral("\u05E9\u05DE\u05D9\u05E8\u05D41.st0");
    QTest::newRow("Arabic") << QStringLiteral("\u062D\u0641\u06381.st0");
    QTest::newRow("Hebrew folder, Latin name")
        << QStringLiteral("\u05E9\u05DE\u05D9\u05E8\u05D4/slot1.st0");
}

// Every message is an English sentence: each of its paragraphs reads left to
// right in the box, whatever script the name is in, as the box's label lays
// it out (by the first strong letter of each paragraph, isolates or not).
void TestForms::realMessagesReadLeftToRight() {
    QFETCH(QString, name);
    using namespace quorvane;
    const std::string bytes = name.toStdString();
    const Error error{kErrFileNotFound, "No such file or directory"};
    QStringList texts;
    // Messages for every failure kind and every drift question, built by the core with the row's
    // name.
    for (const Failure failure : {Failure::load, Failure::save, Failure::convert}) {
        texts.append(QString::fromStdString(failureMessage(failure, bytes, error)));
    }
    for (const Drift drift : {Drift::modified, Drift::replaced}) {
        // Both a short size and a full size are asked for each drift.
        for (const std::int64_t size : {100, 9000}) {
            texts.append(QString::fromStdString(driftQuestion(drift, bytes, size)));
        }
    }
    for (const QString& text : texts) {
        const auto box = QtDialogs::question(form_.get(), "Title", text, "&Write Anyway");
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        QVERIFY(label);
        // QTextDocument makes a block of each paragraph, so each line can be checked on its own.
        const QTextDocument laidOut(label->text());
        for (QTextBlock block = laidOut.begin(); block.isValid(); block = block.next()) {
            // Empty blocks have no direction to check.
            if (block.text().isEmpty()) continue;
            QVERIFY2(block.textDirection() == Qt::LeftToRight, qPrintable(block.text()));
        }
    }
}

void TestForms::realMessagesShowLongNamesWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << QStringLiteral("saves/slot1.st0");
    // 19 characters of folder, 14 times the 9-character word, and the 9-character file name make
    // 154 with no space.
    QTest::newRow("154 characters without a space")
        << "/home/player/saves/" + QString("quorvane_").repeated(14) + "slot1.st0";
    // "/tmp/", 191 q's and ".st0" make 200 characters in one word.
    QTest::newRow("200 characters in one word")
        << "/tmp/" + QString("q").repeated(200 - 9) + ".st0";
    QTest::newRow("Arabic, 150 characters")
        << QStringLiteral("\u062D\u0641\u0638_\u0627\u0644\u0644\u0639\u0628\u0629_").repeated(15);
}

// The whole name can be read, its end too, and the sentence after it: the
// label wraps it where it must, within its width and height.
void TestForms::realMessagesShowLongNamesWhole() {
    QFETCH(QString, name);
    if (QFontDatabase::families().isEmpty()) {
        QSKIP(
            "this platform draws without the system's fonts; a run on the system's own "
            "platform measures the lines");
    }
    using namespace quorvane;
    const QString text =
        QString::fromStdString(driftQuestion(Drift::modified, name.toStdString(), 9000));
    const auto box = QtDialogs::question(form_.get(), "Title", text, "&Write Anyway");
    // Shown and exposed so the label has a real width and height to check against.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QString shown = label->text();
    QCOMPARE(shown.remove(QChar(0x200B)), text);  // nothing lost, only ways to break
    // As the label lays itself out: its narrowest (the longest piece it cannot
    // break) fits its width, and the lines it then needs fit its height.
    QVERIFY2(label->minimumSizeHint().width() <= label->width(), qPrintable(label->text()));
    // The height the label needs at its width must fit within the height it has.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
}

void TestForms::realMessagesKeepMarksWhole_data() {
    QTest::addColumn<QString>("name");
    // The mark of an invisible character at each place around the longest run.
    for (const int before : {0, 17, 20, 22, 23, 24, 25}) {
        QTest::newRow(qPrintable(QStringLiteral("a mark after %1 characters").arg(before)))
            << QString("x").repeated(before) + QChar(0x200B) + QString("y").repeated(40);
    }
    // Ten groups of three marks in a row inside one name.
    QTest::newRow("marks in a row")
        << "slot" + QString(QStringLiteral("\u202E\u200B\u2066")).repeated(10) + ".st0";
    QTest::newRow("the isolate's end at the longest run") << QString("z").repeated(23);
    QTest::newRow("right-to-left, relative")
        << QStringLiteral("\u0645\u0644\u0641\u200B\u062D\u0641\u0638\u2066.st0");
    QTest::newRow("right-to-left, an override in it")
        << QStringLiteral("\u05E9\u05DE\u202E\u05D9\u05E8\u05D4.st0");
}

// A mark that stands for an invisible character is read as one: never split
// across lines, its characters left to right even in a right-to-left name,
// and a screen reader reads the message without the breaks.
void TestForms::realMessagesKeepMarksWhole() {
    QFETCH(QString, name);
    using namespace quorvane;
    const QString text = QString::fromStdString(
        failureMessage(Failure::load, name.toStdString(), {kErrFileNotFound, "Not found"}));
    // A real message box, built but not shown.
    const auto box = QtDialogs::messageBox(form_.get(), QMessageBox::Warning, "Title", text);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    // Marks take the form <U+XXXX> with four to six hexadecimal digits.
    const QRegularExpression mark("<U\\+[0-9A-F]{4,6}>");
    // The label holds exactly as many whole marks as the text, so no mark was split by a break.
    QCOMPARE(label->text().count(mark), text.count(mark));
    QString shown = label->text();
    // With the break characters removed the label's text equals the message; breaks are the only
    // thing added.
    QCOMPARE(shown.remove(QChar(0x200B)), text);
    // The accessible name is the message without breaks, so a screen reader does not read them.
    QCOMPARE(label->accessibleName(), text);
    const auto* accessible = QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), text);

    // As the label lays the text out on one line: each mark's characters
    // stand side by side, from left to right.
    QTextLayout layout(text, label->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width of a million makes one line, so every character has a place on it.
    line.setLineWidth(1e6);
    layout.endLayout();
    for (auto marks = mark.globalMatch(text); marks.hasNext();) {
        const auto found = marks.next();
        for (int i = int(found.capturedStart()); i < found.capturedEnd(); ++i) {
            // Each character of a mark sits right of the one before it, so the mark reads left to
            // right even inside right-to-left text.
            QVERIFY2(line.cursorToX(i) < line.cursorToX(i + 1),
                     qPrintable(found.captured() + " is not read left to right"));
        }
    }
}

void TestForms::realQuestionGoesAheadOnlyWhenAsked_data() {
    QTest::addColumn<int>("key");  // 0: a click on the go-ahead button
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("goesAhead");
    using windowcases::Answer;
    for (const auto& row : windowcases::kQuestionAnswers) {
        // Key 0 stands for a click on the button instead of a key.
        const int key = row.answer == Answer::escape  ? Qt::Key_Escape
                        : row.answer == Answer::enter ? Qt::Key_Return
                        : row.answer == Answer::altW  ? Qt::Key_W
                                                      : 0;
        // Only the Alt+W row carries a modifier.
        const int modifiers = row.answer == Answer::altW ? int(Qt::AltModifier) : 0;
        QTest::newRow(std::string(row.label).c_str()) << key << modifiers << row.goesAhead;
    }
}

void TestForms::realQuestionGoesAheadOnlyWhenAsked() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, goesAhead);
    // Answers the question once it is up; keeps looking until it is.
    QTimer answer;
    // The timer fires every 10 ms until a visible modal message box exists, then stops and answers
    // once.
    answer.callOnTimeout([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        answer.stop();
        if (key != 0) {
            QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            // The click goes to the button labelled "&Write Anyway".
            if (button->text() == "&Write Anyway") button->click();
        }
    });
    answer.start(10);
    QtDialogs dialogs;
    // confirm runs the modal question and returns whether it went ahead.
    QCOMPARE(dialogs.confirm(form_.get(), "Title", "Text", "&Write Anyway"), goesAhead);
}

void TestForms::realQuestionBlocksDrops_data() {
    QTest::addColumn<bool>("asking");
    for (const auto& row : windowcases::kQuestionDrops) {
        // Rows either drop while the question is open or drop without it.
        QTest::newRow(std::string(row.label).c_str()) << row.asking;
    }
}

// A file dropped from a file manager reaches the window through the window
// system; while Save's question is open, it must not arrive at all.
void TestForms::realQuestionBlocksDrops() {
    QFETCH(bool, asking);
    const QString file = stateFile("dropped.st0", {7, 6, 5, 4, 3});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QWindow* window = form_->windowHandle();
    const QPoint inside(window->width() / 2, window->height() / 2);
    bool accepted = false;
    const auto drop = [&] {
        // The drag and the drop go through QWindowSystemInterface, the path a real window system
        // uses, rather than straight to a widget.
        const auto drag = QWindowSystemInterface::handleDrag(window, &data, inside, Qt::CopyAction,
                                                             Qt::LeftButton, Qt::NoModifier);
        const auto dropped = QWindowSystemInterface::handleDrop(
            window, &data, inside, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
        // A drop counts as taken if either the drag or the drop was accepted.
        accepted = drag.isAccepted() || dropped.isAccepted();
    };
    if (asking) {
        QTimer answer;
        answer.callOnTimeout([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            answer.stop();
            // The drop is tried while the modal question is open, and then Escape declines it.
            drop();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        answer.start(10);
        QtDialogs dialogs;
        // Escape declines, so confirm returns false.
        QVERIFY(!dialogs.confirm(form_.get(), "Title", "Text", "&Write Anyway"));
    } else {
        // Without the question, the same drop goes to the window directly.
        drop();
    }
    QCOMPARE(accepted, !asking);
    // With the question open the window stays empty; without it the dropped file's values show.
    const Shown expected = asking ? Shown{-1, {"", "", "", ""}} : Shown{7, {"6", "5", "4", "3"}};
    QCOMPARE(shown(), expected);
}

// Creates the application object and runs every test slot of TestForms.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
