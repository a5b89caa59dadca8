// Runs a program to its end and keeps what it said, for tests of whole programs.
#pragma once

#include <QProcess>
#include <QStringList>

struct Run {
    int code = -1;  // -1: it did not end normally in time
    QString out;
    QString err;
};

// `environment` adds NAME=value entries to this process's environment.
inline Run runProcess(const QString& program, const QStringList& arguments,
                      const QStringList& environment = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
