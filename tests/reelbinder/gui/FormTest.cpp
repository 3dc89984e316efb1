// The two windows as laid out: every control's name, kind, parent, bounds, caption and starting
// state, the tab order, the file dialogs' filters, labels clear of their neighbours with either
// font, and pictures of both windows saved into the build tree for a reviewer.
#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "gui/ClassicLook.h"
#include "gui/LinkLabel.h"
#include "version/Version.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Marks a row whose control must be exactly as large as its size hint. At builds such rows, and
// CheckControl compares the size with sizeHint() when the bounds carry this size.
constexpr QSize kAutoSize(-1, -1);

// What a control shows: a group box's title, a button's or label's text, an edit's text,
// a progress bar's position.
QString Shown(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    // Check boxes and tool buttons both land here and show their caption.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    // A bar's position comes back as decimal text, so a fresh bar shows "0". Any other widget
    // shows an empty string, as the picture row expects.
    if (const auto* bar = qobject_cast<const QProgressBar*>(widget))
        return QString::number(bar->value());
    return {};
}

// Whether a control is of the kind the layout asks for; flat buttons are auto-raised tool
// buttons that take no focus, links are blue and underlined under a hand cursor.
bool IsKind(const QWidget* widget, const QString& kind)
{
    if (kind == QLatin1String("group box"))
        return qobject_cast<const QGroupBox*>(widget) != nullptr;
    if (kind == QLatin1String("edit"))
        return qobject_cast<const QLineEdit*>(widget) != nullptr;
    if (kind == QLatin1String("check box"))
        return qobject_cast<const QCheckBox*>(widget) != nullptr;
    if (kind == QLatin1String("progress bar"))
        return qobject_cast<const QProgressBar*>(widget) != nullptr;
    // A plain push button fails this kind: the layout's buttons must be tool buttons that raise
    // under the mouse and are skipped by Tab.
    if (kind == QLatin1String("button")) {
        const auto* button = qobject_cast<const QToolButton*>(widget);
        return button != nullptr && button->autoRaise() && button->focusPolicy() == Qt::NoFocus;
    }
    // Link labels are excluded, so a row asking for a plain label fails on a LinkLabel, and the
    // other way round.
    if (kind == QLatin1String("label"))
        return qobject_cast<const QLabel*>(widget) != nullptr && qobject_cast<const LinkLabel*>(widget) == nullptr;
    if (kind == QLatin1String("link label"))
        return qobject_cast<const LinkLabel*>(widget) != nullptr && widget->font().underline() &&
               widget->palette().color(QPalette::WindowText) == QColor(Qt::blue) &&
               widget->cursor().shape() == Qt::PointingHandCursor;
    if (kind == QLatin1String("picture")) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label != nullptr && label->pixmap().size() == QSize(100, 100);
    }
    // An unknown kind never matches, so a misspelt kind in a table makes its row fail rather than
    // pass unchecked.
    return false;
}

// Columns go in the order the _data slots declare them: kind, parent, bounds, shown, enabled. The
// row's tag is the object name that CheckControl looks up.
void AddRow(const char* name, const char* kind, const char* parent, QRect bounds, const QString& shown,
            bool enabled = true)
{
    QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(parent) << bounds << shown << enabled;
}

// Bounds for a label that sizes itself: only the top-left is fixed, and the size is kAutoSize.
QRect At(int left, int top)
{
    return {QPoint(left, top), kAutoSize};
}

// Checks the current table row. The control named by the data tag is found anywhere below the
// window, then its kind, its direct parent's object name, its position in the parent, its size,
// its shown text and its enabled state are compared in turn.
void CheckControl(QWidget& window)
{
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    QFETCH(QString, shown);
    QFETCH(bool, enabled);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const auto* control = window.findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    // QVERIFY2 returns from the test on failure, so the dereferences that follow run only for a
    // control that exists.
    QVERIFY2(IsKind(control, kind), control->metaObject()->className());
    // "Form1" in the tables is thus the main window's own object name.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->pos(), bounds.topLeft());
    // Labels size themselves to their text.
    QCOMPARE(control->size(), bounds.size() == kAutoSize ? control->sizeHint() : bounds.size());
    QCOMPARE(Shown(control), shown);
    QCOMPARE(control->isEnabled(), enabled);
}

// Every label keeps inside its parent and clear of every other control there.
void CheckLabelsClear(QWidget& window)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->window() != &window)
            continue; // the file dialogs' own labels
        const QRect area = label->geometry();
        const QWidget* parent = label->parentWidget();
        // Geometry is in the parent's coordinates, so it is compared with the parent's own rect.
        QVERIFY2(parent->rect().contains(area), qPrintable(label->objectName()));
        for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Siblings count by their whole geometry, so a neighbouring group box blocks
            // everything inside it. Children that are windows, such as the file dialogs, take no
            // place in the layout and are skipped.
            if (other != label && other->isWindow() == false)
                QVERIFY2(!area.intersects(other->geometry()),
                         qPrintable(label->objectName() + QStringLiteral(" runs into ") + other->objectName()));
        }
    }
    // Fixed-size controls have room for their captions.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->window() == &window)
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
}

// Writes the window's current look into the directory named by REELBINDER_SCREENSHOT_DIR, creating
// it when needed. It returns false when either the directory or the picture cannot be made, and it
// skips the grab if mkpath fails.
bool SaveScreenshot(QWidget& window, const QString& name)
{
    const QString dir = QStringLiteral(REELBINDER_SCREENSHOT_DIR);
    return QDir().mkpath(dir) && window.grab().save(dir + u'/' + name);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table that the slot
// of the same name runs once per row.
class FormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        classiclook::ApplyClassicLook();
        // The font the classic look leaves on the application is kept, so labelsKeepClear can put
        // it back.
        classicFont_ = QApplication::font();
    }

    void mainWindow()
    {
        ScriptedSeam seam;
        TForm1 form(seam);
        QCOMPARE(form.windowTitle(), QStringLiteral("Reelbinder 0.02"));
        QCOMPARE(form.size(), QSize(497, 401));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form.windowFlags() & Qt::WindowSystemMenuHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        if (classiclook::ClassicFont())
            QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    }

    void mainControls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");

        // Bounds are left, top, width and height in the parent's coordinates.
        AddRow("GroupBox1", "group box", "Form1", {0, 0, 377, 45}, "Input video file");
        AddRow("VideoInputEdit", "edit", "GroupBox1", {8, 15, 273, 21}, "");
        AddRow("OpenVideoButton", "button", "GroupBox1", {288, 15, 81, 22}, "Browse");
        AddRow("GroupBox2", "group box", "Form1", {0, 48, 377, 45}, "Input audio file");
        // The audio edit, its Browse and "GO!" start disabled.
        AddRow("AudioInputEdit", "edit", "GroupBox2", {8, 15, 273, 21}, "", false);
        AddRow("OpenAudioButton", "button", "GroupBox2", {288, 15, 81, 22}, "Browse", false);
        AddRow("GroupBox3", "group box", "Form1", {0, 96, 377, 45}, "Output file");
        AddRow("OutputEdit", "edit", "GroupBox3", {8, 15, 273, 21}, "");
        AddRow("SaveVP6Button", "button", "GroupBox3", {288, 15, 81, 22}, "Browse");
        AddRow("AudioCheckBox", "check box", "Form1", {392, 65, 81, 17}, "Audio");
        AddRow("ConvertButton", "button", "Form1", {392, 160, 89, 25}, "GO!", false);
        AddRow("SpeedButton5", "button", "Form1", {392, 192, 89, 25}, "About");
        AddRow("ExitButton", "button", "Form1", {392, 288, 89, 25}, "Exit");
        AddRow("GroupBox4", "group box", "Form1", {0, 144, 377, 169}, "Files information");
        AddRow("GroupBox5", "group box", "GroupBox4", {8, 16, 185, 137}, "Video");
        AddRow("VideoCodecLabel", "label", "GroupBox5", At(8, 18), "VP6 codec profile:");
        AddRow("WidthLabel", "label", "GroupBox5", At(8, 33), "Frame resolution:");
        AddRow("FramesLabel", "label", "GroupBox5", At(8, 48), "Video length:");
        AddRow("RateLabel", "label", "GroupBox5", At(8, 63), "Video rate:");
        AddRow("FrameDataLabel", "label", "GroupBox5", At(8, 78), "Max size of framedata:");
        AddRow("GroupBox6", "group box", "GroupBox4", {200, 16, 169, 137}, "Audio");
        AddRow("AudioCodecLabel", "label", "GroupBox6", At(8, 18), "Codec version:");
        AddRow("GroupBox7", "group box", "Form1", {0, 320, 497, 81}, "Converting progress:");
        AddRow("Label9", "label", "GroupBox7", At(16, 24), "Video stream:");
        AddRow("Label10", "label", "GroupBox7", At(16, 50), "Audio stream:");
        // A bar's shown text is its value, so "0" is the starting position.
        AddRow("VideoProgressBar", "progress bar", "GroupBox7", {88, 21, 401, 18}, "0");
        AddRow("AudioProgressBar", "progress bar", "GroupBox7", {88, 48, 401, 18}, "0");
    }

    void mainControls()
    {
        ScriptedSeam seam;
        TForm1 form(seam);
        CheckControl(form);
    }

    void mainStartingStates()
    {
        ScriptedSeam seam;
        TForm1 form(seam);
        QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("AudioCheckBox"))->isChecked());
        const auto* audioEdit = form.findChild<QLineEdit*>(QStringLiteral("AudioInputEdit"));
        // The disabled audio edit takes the application's button colour as its base, which greys
        // it.
        QCOMPARE(audioEdit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
        for (const QProgressBar* bar : form.findChildren<QProgressBar*>())
            QVERIFY(!bar->isTextVisible());
    }

    // Speed buttons take no focus, so Tab walks the edits and the check box, group by group.
    void tabOrder()
    {
        ScriptedSeam seam;
        TForm1 form(seam);
        QStringList focusable;
        QStringList children;
        // The walk starts after the form and stops when the chain wraps back to it, so each widget
        // in the chain is seen once.
        for (QWidget* widget = form.nextInFocusChain(); widget != &form; widget = widget->nextInFocusChain()) {
            // TabFocus is one bit of the policy, so StrongFocus and WheelFocus match too; tool
            // buttons with NoFocus drop out.
            if (widget->focusPolicy() & Qt::TabFocus)
                focusable.append(widget->objectName());
            if (widget->parentWidget() == &form && !widget->isWindow())
                children.append(widget->objectName());
        }
        QCOMPARE(focusable, QStringList({"VideoInputEdit", "AudioInputEdit", "OutputEdit", "AudioCheckBox"}));
        const QStringList tabbed = {"GroupBox1", "GroupBox2", "GroupBox3", "AudioCheckBox", "GroupBox4", "GroupBox7"};
        // Filtering keeps chain order. The comparison therefore checks only that these six come in
        // this order relative to each other; other children may sit between them.
        QStringList inChain;
        for (const QString& name : children)
            if (tabbed.contains(name))
                inChain.append(name);
        QCOMPARE(inChain, tabbed);
    }

    void fileDialogs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("OpenVideoDialog")
            << int(QFileDialog::AcceptOpen) << QStringList({"AVI(VP6) video files (*.avi)", "All files (*.*)"});
        QTest::newRow("OpenAudioDialog")
            << int(QFileDialog::AcceptOpen)
            << QStringList({"Generic stream sound files (*.asf *.dat)", "All files (*.*)"});
        QTest::newRow("SaveVP6Dialog")
            << int(QFileDialog::AcceptSave) << QStringList({"VP6 video files (*.vp6)", "All files (*.*)"});
    }

    void fileDialogs()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, filters);
        ScriptedSeam seam;
        TForm1 form(seam);
        // Dialogs are found among the form's children by the row's tag, so they exist from the
        // form's construction on.
        const auto* dialog = form.findChild<QFileDialog*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(dialog != nullptr);
        QCOMPARE(int(dialog->acceptMode()), mode);
        QCOMPARE(dialog->nameFilters(), filters);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    // Unlike the main window, the About window offers no minimise button.
    void aboutWindow()
    {
        ScriptedSeam seam;
        TAboutForm about(seam);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Reelbinder"));
        QCOMPARE(about.size(), QSize(367, 145));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(about.windowFlags() & Qt::WindowSystemMenuHint);
        QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void aboutControls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");

        // IsKind also checks that the picture's pixmap is 100 by 100.
        AddRow("AboutImage", "picture", "AboutForm", {8, 8, 100, 100}, "");
        AddRow("Label1", "label", "AboutForm", At(120, 8), "Reelbinder version 0.02");
        // Credit, mail address and homepage come from build macros, so the expected texts follow
        // what the build defines.
        AddRow("Label2", "label", "AboutForm", At(120, 24), QStringLiteral(REELBINDER_CREDIT));
        // The tools' version under the specified lines.
        AddRow("VersionLabel", "label", "AboutForm", At(120, 40),
               QStringLiteral("eatools version ") + QString::fromUtf8(ea::version::kVersion.data()));
        AddRow("Label3", "label", "AboutForm", At(8, 112), "Mail me at:");
        AddRow("Label4", "link label", "AboutForm", At(64, 112), QStringLiteral(REELBINDER_MAIL));
        AddRow("Label5", "label", "AboutForm", At(8, 128), "My homepage (Russian only):");
        AddRow("Label6", "link label", "AboutForm", At(152, 128), QStringLiteral(REELBINDER_HOMEPAGE));
        AddRow("SpeedButton1", "button", "AboutForm", {288, 115, 73, 25}, "OK");
    }

    void aboutControls()
    {
        ScriptedSeam seam;
        TAboutForm about(seam);
        CheckControl(about);
    }

    // With the longest values the labels can show, no label runs into a neighbour, with the
    // classic font or the fallback. Pictures of both states go into the build tree.
    void labelsKeepClear_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("classic") << true;
        QTest::newRow("fallback") << false;
    }

    void labelsKeepClear()
    {
        QFETCH(bool, classic);
        // Only the classic row needs the classic font; the fallback row always runs.
        if (classic && !classiclook::ClassicFont())
            QSKIP("MS Sans Serif is not available here");
        // The font is set before any window is built, so every control takes it from the start.
        QApplication::setFont(classic ? classicFont_ : classiclook::FallbackFont());
        // The guard restores the classic font on every exit, including a failed check's early
        // return, so later tests don't inherit the fallback font.
        const auto restore = qScopeGuard([this] { QApplication::setFont(classicFont_); });

        QTemporaryDir dir;
        AviFixture video;
        // The largest values the fields hold give the widest label texts: 65535 for width and
        // height, and 4294967295 for length, buffer size and rate. A scale of 1 keeps the rate at
        // 4294967295 fps instead of n/a.
        video.width = video.height = 65535;
        video.length = video.suggestedBufferSize = video.rate = 4294967295u;
        video.scale = 1;
        const QString videoName = dir.filePath(QStringLiteral("a-movie-with-a-rather-long-name.avi"));
        const QString audioName = dir.filePath(QStringLiteral("sound.asf"));
        WriteFile(videoName, video.Bytes());
        WriteFile(audioName, AudioFixture{}.Bytes());

        ScriptedSeam seam;
        TForm1 form(seam);
        seam.ChooseFile(videoName);
        form.findChild<QToolButton*>(QStringLiteral("OpenVideoButton"))->click();
        form.findChild<QCheckBox*>(QStringLiteral("AudioCheckBox"))->setChecked(true);
        seam.ChooseFile(audioName);
        form.findChild<QToolButton*>(QStringLiteral("OpenAudioButton"))->click();
        // Any message or error would mean a file was refused and the labels kept their short
        // starting texts.
        QVERIFY(seam.messages.isEmpty() && seam.errors.isEmpty());
        // Reading back one label shows that the largest values reached the window before the
        // layout is judged.
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("FramesLabel"))->text(),
                 QStringLiteral("Video length: 4294967295 frames"));
        CheckLabelsClear(form);

        // The About window is built under the same font, so its labels are judged with it too.
        TAboutForm about(seam);
        CheckLabelsClear(about);

        // The tag, classic or fallback, keeps the two rows' pictures apart.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(SaveScreenshot(form, QStringLiteral("reelbinder-main-filled-") + tag + QStringLiteral(".png")));
        QVERIFY(SaveScreenshot(about, QStringLiteral("reelbinder-about-") + tag + QStringLiteral(".png")));
    }

    void screenshots()
    {
        ScriptedSeam seam;
        TForm1 form(seam);
        QVERIFY(SaveScreenshot(form, QStringLiteral("reelbinder-main.png")));
        TAboutForm about(seam);
        QVERIFY(SaveScreenshot(about, QStringLiteral("reelbinder-about.png")));
    }

private:
    // The application font after the classic look was applied; labelsKeepClear switches away from
    // it and back.
    QFont classicFont_;
};

QTEST_MAIN(FormTest)
#include "FormTest.moc"
