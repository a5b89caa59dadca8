// Runs a program to its end and keeps what it said, for tests of whole programs.
#pragma once

#include <QProcess>
#include <QStringList>
#include <functional>

struct Run {
    int code = -1;  // -1: it did not end normally in time
    QString out;
    QString err;
};

struct RunOptions {
    QStringList environment;        // NAME=value entries added to this process's
    QStringList unset;              // names taken out of it
    QString outputFile;             // where standard output goes instead of `out`
    std::function<void()> inChild;  // runs in the child just before the program starts
};

inline Run runProcess(const QString& program, const QStringList& arguments,
                      const RunOptions& options = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : options.environment) {
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    }
    for (const QString& name : options.unset) env.remove(name);
    process.setProcessEnvironment(env);
    if (!options.outputFile.isEmpty()) process.setStandardOutputFile(options.outputFile);
#ifdef Q_OS_UNIX
    if (options.inChild) process.setChildProcessModifier(options.inChild);
#endif
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    // Windows ends the lines of text output with CR LF; the tests compare lines.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return {process.exitCode(), text(process.readAllStandardOutput()),
            text(process.readAllStandardError())};
}
