// The save-state fixtures (fixtures.h) in Qt's types, for the tests of the
// Qt windows: built byte by byte, every byte outside the five fields
// carrying a position-dependent pattern, so any stray write shows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "fixtures.h"

namespace qtfixtures {

// A file of `size` bytes holding `values` at those field offsets that fit.
inline QByteArray makeState(qsizetype size, const quorvane::Values& values) {
    return QByteArray::fromStdString(fixtures::makeState(std::size_t(size), values));
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The same for a name that QString cannot carry: on POSIX, one that is not
// UTF-8. QTemporaryDir cannot name such a file either, so callers remove it.
inline bool writeFileAt(const std::filesystem::path& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    out.close();
    return !out.fail();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Offsets at which two byte arrays differ, and every offset past the shorter end.
inline QList<qsizetype> differences(const QByteArray& a, const QByteArray& b) {
    QList<qsizetype> result;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) result.append(i);
    }
    return result;
}

// A path as the core takes it.
inline std::filesystem::path local(const QString& path) {
    return quorvane::nativePath(path.toStdString());
}

// Rows of folder names in scripts beyond ASCII, for tests of file names.
inline void addNamesBeyondAsciiRows() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("Japanese") << QStringLiteral("セーブデータ");
    QTest::newRow("Greek") << QStringLiteral("Αποθήκευση");
    QTest::newRow("emoji") << QStringLiteral("saves 🎮");
}

}  // namespace qtfixtures

Q_DECLARE_METATYPE(quorvane::Values)
