// Save-state files built byte by byte for the tests: every byte outside the
// five fields carries a position-dependent pattern, so any stray write shows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "fields.h"
#include "fileops.h"

namespace fixtures {

inline char patternByte(qsizetype offset) { return static_cast<char>((offset * 37 + 11) % 256); }

// A file of `size` bytes holding `values` at those field offsets that fit.
inline QByteArray makeState(qsizetype size, const quorvane::Values& values) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = patternByte(i);
    for (std::size_t f = 0; f < quorvane::kFields.size(); ++f) {
        const qsizetype offset = quorvane::kFields[f].offset();
        if (offset < size) bytes[offset] = static_cast<char>(values[f]);
    }
    return bytes;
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

}  // namespace fixtures

Q_DECLARE_METATYPE(quorvane::Values)
