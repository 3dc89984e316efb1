// The program search and the detached start behind Launcher.
#include "Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace {

#ifndef Q_OS_WIN
// A DOS/PE image starts with "MZ"; outside Windows such a program needs wine to run.
bool IsWindowsExecutable(const QString& path)
{
    // Only the first two bytes are read; a file that cannot be opened, or is shorter, does not
    // count as a Windows program.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}
#endif

bool IsStartable(const QFileInfo& info)
{
    if (!info.isFile())
        return false;
#ifdef Q_OS_WIN
    return info.isExecutable();
#else
    // A file without the executable bit still counts when it starts with "MZ", because Resolve
    // then runs it through wine.
    return info.isExecutable() || IsWindowsExecutable(info.filePath());
#endif
}

// Relative directories (an empty PATH entry, ".") would mean the current directory: skipped.
QString FindIn(const QStringList& directories, const QString& programName)
{
    for (const QString& directory : directories) {
        if (directory.isEmpty() || QDir::isRelativePath(directory))
            continue;
        // The first directory holding a startable file of exactly this name wins, returned as an
        // absolute path; with no match the result is an empty string.
        const QFileInfo info(QDir(directory).filePath(programName));
        if (IsStartable(info))
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace

// An empty PATH splits into one empty entry, which FindIn skips.
ProcessLauncher::ProcessLauncher(QString ownDirectory, const QString& searchPath)
    : OwnDirectory(std::move(ownDirectory))
    , PathDirectories(searchPath.split(QDir::listSeparator()))
{
}

ProcessLauncher ProcessLauncher::ForThisProgram()
{
    return ProcessLauncher(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
}

std::optional<LaunchCommand> ProcessLauncher::Resolve(const QString& programName,
                                                      const QStringList& arguments) const
{
    const QString program = FindIn(QStringList{OwnDirectory} + PathDirectories, programName);
    if (program.isEmpty())
        return std::nullopt;
#ifndef Q_OS_WIN
    if (IsWindowsExecutable(program)) {
        // wine is looked for only along PATH; without it, the Windows program is handed to the
        // system as it is.
        const QString wine = FindIn(PathDirectories, QStringLiteral("wine"));
        if (!wine.isEmpty())
            return LaunchCommand{wine, QStringList{program} + arguments};
    }
#endif
    return LaunchCommand{program, arguments};
}

Launcher::Outcome ProcessLauncher::Start(const QString& programName, const QStringList& arguments)
{
    // NotFound means no directory held the program; NotStarted means it was found, but
    // QProcess::startDetached did not start it.
    const std::optional<LaunchCommand> command = Resolve(programName, arguments);
    if (!command)
        return Outcome::NotFound;
    return QProcess::startDetached(command->Program, command->Arguments) ? Outcome::Started
                                                                           : Outcome::NotStarted;
}
