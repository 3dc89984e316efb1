// Starting an outside program without waiting for it. The program is looked for in the
// starting program's own directory, then along PATH, never in the current directory.
// Windows programs found on another system are run through wine when wine is on PATH.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A program ready to start: the file to run and the arguments it gets.
struct LaunchCommand {
    QString Program;
    QStringList Arguments;

    bool operator==(const LaunchCommand&) const = default;
};

class Launcher {
public:
    enum class Outcome { Started, NotFound, NotStarted };

    virtual ~Launcher() = default;

    // Starts the named program with these arguments, each handed over as it stands, and
    // returns as soon as it runs; its end and exit code are not looked at.
    virtual Outcome Start(const QString& programName, const QStringList& arguments) = 0;
};

class ProcessLauncher final : public Launcher {
public:
    // ownDirectory: where the starting program lives; searchPath: a PATH-style list.
    ProcessLauncher(QString ownDirectory, const QString& searchPath);

    // The running program's directory and its PATH.
    static ProcessLauncher ForThisProgram();

    std::optional<LaunchCommand> Resolve(const QString& programName, const QStringList& arguments) const;

    Outcome Start(const QString& programName, const QStringList& arguments) override;

private:
    QString OwnDirectory;
    QStringList PathDirectories;
};
