// The shared About window apart from any program: the optional version line (left out when
// empty, otherwise beside the picture and clear of every other control), and which presses on
// the links reach the desktop.
#include "gui/AboutWindow.h"
#include "gui/ClassicLook.h"
#include "support/ScriptedSeam.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

using eatest::ScriptedSeam;

// The narrower of the programs' About windows.
AboutContent Content(const QString& version)
{
    // The picture is filled so its label has a pixmap: versionLine accepts a label without text
    // only when it shows a picture. The mail and homepage are the ones linkPresses expects to
    // reach the seam.
    AboutContent content;
    content.title = QStringLiteral("About");
    content.width = 367;
    content.okButtonLeft = 288;
    content.picture = QPixmap(100, 100);
    content.picture.fill(Qt::darkBlue);
    content.heading = QStringLiteral("Program version 0.02");
    content.detail = QStringLiteral("Made by the program's developers");
    content.version = version;
    content.mail = QStringLiteral("someone+about@example.org");
    content.homepage = QStringLiteral("https://example.org/program/");
    return content;
}

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The classic look is set once, before any case, so the fixed positions compared below are
    // those of that look.
    void initTestCase() { classiclook::ApplyClassicLook(); }

    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        // With an empty version the window must make no VersionLabel child at all.
        QTest::newRow("none") << QString();
        QTest::newRow("release") << QStringLiteral("Version 0.1.0");
        // A longer text checks that a line sized to its text still fits in the window and clear of
        // the other controls.
        QTest::newRow("build of a commit") << QStringLiteral("Version 0.1.0-12-g3927867");
    }

    void versionLine()
    {
        QFETCH(QString, version);
        ScriptedSeam seam;
        AboutWindow about(seam, Content(version), nullptr);

        // The child found by name must be the public member, so when the line is left out the
        // member is null too.
        const auto* line = about.findChild<QLabel*>(QStringLiteral("VersionLabel"));
        QCOMPARE(line, about.VersionLabel);
        // No label may be left blank: each one shows text or a picture.
        for (const QLabel* label : about.findChildren<QLabel*>())
            QVERIFY2(!label->text().isEmpty() || !label->pixmap().isNull(), qPrintable(label->objectName()));
        if (version.isEmpty()) {
            QVERIFY(line == nullptr);
            return;
        }
        QVERIFY(line != nullptr);
        QCOMPARE(line->text(), version);
        QCOMPARE(line->pos(), QPoint(120, 40));
        QCOMPARE(line->size(), line->sizeHint());
        QVERIFY(about.rect().contains(line->geometry()));
        // Only direct children are compared. An overlap fails and names the control that the line
        // runs into.
        for (const QWidget* other : about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != line)
                QVERIFY2(!line->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    }

    // A link opens on a left click inside it; a press carried off the link before its release,
    // or another button, opens nothing.
    void linkPresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("releasedInside");
        QTest::addColumn<QList<QUrl>>("opened");

        const QList<QUrl> none;
        QTest::newRow("mail") << "Label4" << Qt::LeftButton << true
                              << QList<QUrl>{QUrl(QStringLiteral("mailto:someone+about@example.org"))};
        QTest::newRow("homepage") << "Label6" << Qt::LeftButton << true
                                  << QList<QUrl>{QUrl(QStringLiteral("https://example.org/program/"))};
        // This release lands 20 pixels past the label's right edge, at the height of the press.
        QTest::newRow("released outside") << "Label4" << Qt::LeftButton << false << none;
        QTest::newRow("right button") << "Label6" << Qt::RightButton << true << none;
    }

    void linkPresses()
    {
        QFETCH(QString, link);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, releasedInside);
        QFETCH(QList<QUrl>, opened);

        ScriptedSeam seam;
        AboutWindow about(seam, Content(QString()), nullptr);
        // The window is shown and exposed so that the mouse events go to a visible label.
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* label = about.findChild<LinkLabel*>(link);
        QVERIFY(label != nullptr);

        const QPoint inside = label->rect().center();
        const QPoint release = releasedInside ? inside : QPoint(label->width() + 20, inside.y());
        QTest::mousePress(label, button, {}, inside);
        QTest::mouseRelease(label, button, {}, release);

        // The seam records the URLs it is asked to open. They must match the expected list in
        // order, and be empty when nothing should open.
        QCOMPARE(QList<QUrl>(seam.urls.begin(), seam.urls.end()), opened);
        // A press on a link must raise no message or error.
        QVERIFY(seam.messages.isEmpty() && seam.errors.isEmpty());
        QVERIFY(about.isVisible());
        // The window stays up after a link press, and SpeedButton1 hides it.
        about.SpeedButton1->click();
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
