// Where the encoder is looked for: own directory, then PATH in its order, never the current
// directory; Windows programs through wine when wine is on PATH.
#include "Launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes "dir/name" under root as a shell script, a file without execute permission, or the
// head of a Windows program (as copied over, without execute permission).
void MakeFile(const QDir& root, const QString& entry)
{
    // Each entry is "relative path:kind"; section 0 is the path and section 1 everything after the
    // first colon, so "own/sx.exe:pe" gives "own/sx.exe" and "pe".
    const QString relative = entry.section(u':', 0, 0);
    const QString kind = entry.section(u':', 1);
    QFile file(root.filePath(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length 8 is needed because the header holds NUL bytes; without it QByteArray would stop
    // at the first NUL and keep only three bytes. The "script" and "plain" kinds both get the
    // shell script.
    file.write(kind == u"pe" ? QByteArray("MZ\x90\0\3\0\0\0", 8) : QByteArray("#!/bin/sh\nexit 0\n"));
    file.close();
    const auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
    // Only "script" gets owner execute permission; "plain" and "pe" stay read/write, so a "pe"
    // file can only be reached through wine.
    QVERIFY(file.setPermissions(kind == u"script" ? readWrite | QFile::ExeOwner : readWrite));
}

// Restores the current directory when the test ends, passed or not.
struct CurrentDirectoryGuard {
    // Captured at construction, so the guard must be built before the test changes directory.
    QString Saved = QDir::currentPath();
    ~CurrentDirectoryGuard() { QDir::setCurrent(Saved); }
};

} // namespace

// Qt Test runs each private slot as a test, and feeds searchOrder once per row added by
// searchOrder_data.
class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    void searchOrder_data();
    void searchOrder();
};

// Paths in a row are relative to the temporary root; an empty expected program means Resolve must
// find nothing, and expectedLead lists arguments placed before the tool's own.
void LauncherTest::searchOrder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("expectedProgram");
    QTest::addColumn<QStringList>("expectedLead");

    QTest::newRow("own directory before PATH")
        << QStringList{"own/sx.exe:script", "p1/sx.exe:script"} << QStringList{"p1"} << "own/sx.exe" << QStringList{};
    QTest::newRow("PATH in its order")
        << QStringList{"p1/sx.exe:script", "p2/sx.exe:script"} << QStringList{"p2", "p1"} << "p2/sx.exe"
        << QStringList{};
    QTest::newRow("PATH entries without it passed over")
        << QStringList{"p2/sx.exe:script"} << QStringList{"p1", "p2"} << "p2/sx.exe" << QStringList{};
    // The cwd holds sx.exe and sub/sx.exe, and every PATH entry here names the cwd or a directory
    // under it, so any hit would come from the current directory.
    QTest::newRow("never the current directory")
        << QStringList{"cwd/sx.exe:script", "cwd/sub/sx.exe:script"} << QStringList{"", ".", "sub"} << ""
        << QStringList{};
    QTest::newRow("file without execute permission passed over")
        << QStringList{"own/sx.exe:plain", "p1/sx.exe:script"} << QStringList{"p1"} << "p1/sx.exe" << QStringList{};
    // The program resolved is wine from PATH, with the Windows program's absolute path as its
    // first argument.
    QTest::newRow("Windows program through wine on PATH")
        << QStringList{"own/sx.exe:pe", "p1/wine:script"} << QStringList{"p1"} << "p1/wine"
        << QStringList{"own/sx.exe"};
    // A wine next to the program but not on PATH is not used: the program is launched directly
    // with no leading argument.
    QTest::newRow("Windows program, wine only beside it")
        << QStringList{"own/sx.exe:pe", "own/wine:script"} << QStringList{"p1"} << "own/sx.exe" << QStringList{};
}

void LauncherTest::searchOrder()
{
#ifdef Q_OS_WIN
    QSKIP("execute permissions and wine are for systems other than Windows");
#endif
    QFETCH(QStringList, files);
    QFETCH(QStringList, path);
    QFETCH(QString, expectedProgram);
    QFETCH(QStringList, expectedLead);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QDir root(temporary.path());
    // Every directory is made for every row; "cwd/sub" gives the relative entry "sub" something to
    // point at, and mkpath also creates "cwd".
    for (const char* directory : {"own", "p1", "p2", "cwd/sub"})
        QVERIFY(root.mkpath(QString::fromLatin1(directory)));
    for (const QString& file : files) {
        MakeFile(root, file);
        // A failed QVERIFY inside MakeFile only returns from MakeFile, so the failure is checked
        // here to stop the test.
        if (QTest::currentTestFailed())
            return;
    }

    // Named directories become absolute; "", "." and "sub" stay as written, relative to cwd.
    QStringList pathEntries;
    for (const QString& entry : path)
        pathEntries << (entry.startsWith(u'p') ? root.filePath(entry) : entry);

    // Declared before setCurrent so the directory is restored even when a QVERIFY below returns
    // early.
    const CurrentDirectoryGuard guard;
    QVERIFY(QDir::setCurrent(root.filePath("cwd")));

    const QStringList arguments{"-sndstream", "in.wav", "-=out.dat"};
    // PATH is joined with the platform separator, for example "<root>/p2:<root>/p1" on Unix.
    const ProcessLauncher launcher(root.filePath("own"), pathEntries.join(QDir::listSeparator()));
    const std::optional<LaunchCommand> command = launcher.Resolve("sx.exe", arguments);

    if (expectedProgram.isEmpty()) {
        // On failure the message shows the program that was resolved anyway.
        QVERIFY2(!command, qPrintable(command ? command->Program : QString()));
        return;
    }
    QVERIFY(command);
    QStringList lead;
    for (const QString& entry : expectedLead)
        lead << root.filePath(entry);
    QCOMPARE(command->Program, root.filePath(expectedProgram));
    // Expected arguments are the lead followed by the tool's, e.g. for wine: <root>/own/sx.exe,
    // -sndstream, in.wav, -=out.dat.
    QCOMPARE(command->Arguments, lead + arguments);
}

// Creates a QCoreApplication without a GUI; the moc include is required because a Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(LauncherTest)
#include "LauncherTest.moc"
