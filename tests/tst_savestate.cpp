// The save-state core: field table, loading and saving the five bytes, and the
// rules that turn typed text into bytes.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include "faultyops.h"
#include "fixtures.h"
#include "messages.h"
#include "numbers.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::differences;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;

Q_DECLARE_METATYPE(quorvane::Drift)
Q_DECLARE_METATYPE(quorvane::FileStamp)

class TestSaveState : public QObject {
    Q_OBJECT

private slots:
    void fieldTable_data();
    void fieldTable();

    void load_data();
    void load();
    void loadFailures_data();
    void loadFailures();

    void readNumber_data();
    void readNumber();
    void decimalBothWays_data();
    void decimalBothWays();
    void byteFromDouble_data();
    void byteFromDouble();
    void byteFromIndex_data();
    void byteFromIndex();
    void positionClampBelowZeroBound();
    void entriesNameTheFieldThatOverflows_data();
    void entriesNameTheFieldThatOverflows();

    void saveWritesOnlyTheFields_data();
    void saveWritesOnlyTheFields();
    void saveFailures_data();
    void saveFailures();
    void saveRandomEdits();
    void saveChecksTheLoadedFile_data();
    void saveChecksTheLoadedFile();
    void saveComparesStampAndBytes_data();
    void saveComparesStampAndBytes();
    void saveStampIsTheNextSnapshot();
    void saveStampIsTakenAfterClose();
    void saveStampWhenTheLookAfterCloseFails_data();
    void saveStampWhenTheLookAfterCloseFails();

    void shownName_data();
    void shownName();
    void driftQuestion_data();
    void driftQuestion();

    void loadAndSaveMakeOnlyTheirCalls_data();
    void loadAndSaveMakeOnlyTheirCalls();
    void loadFaults_data();
    void loadFaults();
    void saveFaults_data();
    void saveFaults();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
#ifdef Q_OS_LINUX
    QTemporaryDir shm_{QStringLiteral("/dev/shm/quorvane-XXXXXX")};  // on tmpfs
#endif
};

void TestSaveState::fieldTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<long>("position");
    QTest::addColumn<long>("offset");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("maxTyped");
    QTest::newRow("Level") << int(kLevel) << 8278L << 0x2055L << 49 << 0;
    QTest::newRow("Lives") << int(kLives) << 8280L << 0x2057L << 255 << 2;
    QTest::newRow("Shots") << int(kShots) << 8281L << 0x2058L << 255 << 2;
    QTest::newRow("Up/Down") << int(kUpDown) << 8302L << 0x206DL << 255 << 3;
    QTest::newRow("Left/Right") << int(kLeftRight) << 8304L << 0x206FL << 255 << 3;
}

void TestSaveState::fieldTable() {
    QFETCH(int, index);
    QFETCH(long, position);
    QFETCH(long, offset);
    QFETCH(int, maxValue);
    QFETCH(int, maxTyped);
    const Field& field = kFields.at(index);
    QCOMPARE(QString::fromUtf8(field.name.data(), field.name.size()),
             QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(field.position, position);
    QCOMPARE(field.offset(), offset);
    QCOMPARE(field.maxValue, maxValue);
    QCOMPARE(field.maxTyped, maxTyped);
}

void TestSaveState::load_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<Values>("stored");
    QTest::addColumn<Values>("expected");
    const Values example{12, 5, 0, 128, 64};
    QTest::newRow("example save state") << qsizetype(9000) << example << example;
    QTest::newRow("all zeros") << qsizetype(9000) << Values{} << Values{};
    const Values high{49, 255, 255, 255, 255};
    QTest::newRow("all 255 but the level") << qsizetype(8304) << high << high;
    QTest::newRow("empty file") << qsizetype(0) << example << Values{};
    QTest::newRow("ends at Up/Down") << qsizetype(8302) << example << Values{12, 5, 0, 128, 0};
    QTest::newRow("ends before Lives") << qsizetype(8279) << example << Values{12, 0, 0, 0, 0};
}

void TestSaveState::load() {
    QFETCH(qsizetype, size);
    QFETCH(Values, stored);
    QFETCH(Values, expected);
    const QString file = path(QStringLiteral("load.st0"));
    const QByteArray bytes = makeState(size, stored);
    QVERIFY(writeFile(file, bytes));

    const auto loaded = loadState(local(file));
    QVERIFY2(loaded.ok(), loaded.error().text.c_str());
    QCOMPARE(loaded.value().values, expected);
    QCOMPARE(loaded.value().stamp.size, size);
    QCOMPARE(readFile(file), bytes);
}

void TestSaveState::loadFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << QStringLiteral("missing.st0") << -1 << 53 << QString();
    QTest::newRow("directory") << QStringLiteral("folder.st0") << -1 << 75
                               << "It is not a regular file but a directory";
    QTest::newRow("level 50") << QStringLiteral("level50.st0") << 50 << kErrInvalidPropertyValue
                              << "The stored level 50 is above 49: Invalid property value";
    QTest::newRow("level 255") << QStringLiteral("level255.st0") << 255 << kErrInvalidPropertyValue
                               << "The stored level 255 is above 49: Invalid property value";
}

void TestSaveState::loadFailures() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(int, errorNumber);
    QFETCH(QString, text);
    const QString file = path(name);
    if (name.startsWith(QLatin1String("folder"))) QVERIFY(QDir().mkpath(file));
    if (level >= 0) {
        QVERIFY(writeFile(file, makeState(9000, Values{std::uint8_t(level), 1, 2, 3, 4})));
    }

    const auto loaded = loadState(local(file));
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, errorNumber);
    QVERIFY(!loaded.error().text.empty());
    if (!text.isEmpty()) QCOMPARE(QString::fromStdString(loaded.error().text), text);
    if (level < 0 && !name.startsWith(QLatin1String("folder"))) {
        QVERIFY2(!QFile::exists(file), "loading must never create the file");
    }
}

void TestSaveState::readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // The rule's own examples.
    QTest::newRow("12") << "12" << 12.0;
    QTest::newRow("12a") << "12a" << 12.0;
    QTest::newRow("-7") << "-7" << -7.0;
    QTest::newRow("2.5") << "2.5" << 2.5;
    QTest::newRow(".5") << ".5" << 0.5;
    QTest::newRow("9.") << "9." << 9.0;
    QTest::newRow("1E2") << "1E2" << 100.0;
    QTest::newRow("&HF") << "&HF" << 15.0;
    QTest::newRow("1,5") << "1,5" << 1.0;
    // No leading number.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("lone plus") << "+" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("x7") << "x7" << 0.0;
    QTest::newRow("&H alone") << "&H" << 0.0;
    QTest::newRow("& then digits") << "&17" << 0.0;
    QTest::newRow("exponent alone") << "E5" << 0.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    // Edges of the forms.
    QTest::newRow("1e") << "1e" << 1.0;
    QTest::newRow("1e+") << "1e+" << 1.0;
    QTest::newRow("1e-1") << "1e-1" << 0.1;
    QTest::newRow("12e3x") << "12e3x" << 12000.0;
    QTest::newRow("+.5") << "+.5" << 0.5;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("blank inside") << " 2 5" << 25.0;
    QTest::newRow("tab and line feed") << "\t3\n0" << 30.0;
    QTest::newRow("blank after sign") << "- 4" << -4.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    QTest::newRow("hex stops") << "&H1FG" << 31.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&o78" << 7.0;
    QTest::newRow("huge exponent") << "1e400" << std::numeric_limits<double>::infinity();
    QTest::newRow("tiny exponent") << "1e-400" << 0.0;
    QTest::newRow("huge mantissa, small exponent")
        << QString("1" + QString(400, '0') + "e-5") << std::numeric_limits<double>::infinity();
    QTest::newRow("tiny mantissa, large exponent")
        << QString("0." + QString(400, '0') + "1e5") << 0.0;
    QTest::newRow("zero, huge exponent") << "0e99999999999999999999" << 0.0;
    QTest::newRow("fraction in range") << "0.00001e310" << 1e305;
    QTest::newRow("long digits") << "000000000000000000000000000042" << 42.0;
}

void TestSaveState::readNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(quorvane::readNumber(text.toStdString()), value);
}

void TestSaveState::decimalBothWays_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("value");  // NaN: beyond the largest double
    const double beyond = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("whole") << "12" << 12.0;
    QTest::newRow("half") << "2.5" << 2.5;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "9." << 9.0;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("negative exponent") << "25e-1" << 2.5;
    QTest::newRow("a tenth, rounded as the compiler does") << "0.1" << 0.1;
    QTest::newRow("17 digits") << "0.30000000000000004" << 0.30000000000000004;
    QTest::newRow("many digits") << "123456789012345678901234567890" << 1.2345678901234568e29;
    QTest::newRow("largest") << "1.7976931348623157e308" << 1.7976931348623157e308;
    QTest::newRow("too large") << "1e400" << beyond;
    QTest::newRow("too small: 0, or nothing, which reads as 0") << "1e-400" << 0.0;
}

// Where the C++ library has no std::from_chars for double (the page's),
// strtod in the C locale reads the same value.
void TestSaveState::decimalBothWays() {
    QFETCH(QString, number);
    QFETCH(double, value);
    const std::string text = number.toStdString();
    const auto check = [&](std::optional<double> read) {
        if (std::isnan(value)) {
            QVERIFY(!read);
        } else {
            QCOMPARE(read.value_or(0.0), value);
            QVERIFY(read || value == 0.0);
        }
    };
    check(detail::decimalByStrtod(text));
#ifdef __cpp_lib_to_chars
    check(detail::decimalByCharconv(text));
#endif
}

void TestSaveState::byteFromDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("byte");  // -1: error 6
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0.5 to even 0") << 0.5 << 0;
    QTest::newRow("1.5 to even 2") << 1.5 << 2;
    QTest::newRow("2.5 to even 2") << 2.5 << 2;
    QTest::newRow("3.5 to even 4") << 3.5 << 4;
    QTest::newRow("254.5 to even 254") << 254.5 << 254;
    QTest::newRow("-0.5 to even 0") << -0.5 << 0;
    QTest::newRow("-0.4") << -0.4 << 0;
    QTest::newRow("0.6") << 0.6 << 1;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("255") << 255.0 << 255;
    QTest::newRow("255.4") << 255.4 << 255;
    QTest::newRow("-0.6") << -0.6 << -1;
    QTest::newRow("-1") << -1.0 << -1;
    QTest::newRow("255.5") << 255.5 << -1;
    QTest::newRow("256") << 256.0 << -1;
    QTest::newRow("infinity") << inf << -1;
    QTest::newRow("minus infinity") << -inf << -1;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1;
}

void TestSaveState::byteFromDouble() {
    QFETCH(double, value);
    QFETCH(int, byte);
    const auto result = quorvane::byteFromDouble(value);
    if (byte < 0) {
        QVERIFY(!result.ok());
        QCOMPARE(result.error().number, kErrOverflow);
        QCOMPARE(QString::fromStdString(result.error().text), QStringLiteral("Overflow"));
    } else {
        QVERIFY(result.ok());
        QCOMPARE(int(result.value()), byte);
    }
}

void TestSaveState::byteFromIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fits");
    QTest::newRow("no selection") << -1 << false;
    QTest::newRow("0") << 0 << true;
    QTest::newRow("49") << 49 << true;
    QTest::newRow("255") << 255 << true;
    QTest::newRow("256") << 256 << false;
}

void TestSaveState::byteFromIndex() {
    QFETCH(int, index);
    QFETCH(bool, fits);
    const auto result = quorvane::byteFromIndex(index);
    QCOMPARE(result.ok(), fits);
    if (fits) QCOMPARE(int(result.value()), index);
    if (!fits) QCOMPARE(result.error().number, kErrOverflow);
}

void TestSaveState::positionClampBelowZeroBound() {
    // The second step reads the first step's text again.
    QCOMPARE(positionClamp("5", -3), std::optional<std::string>("0"));
    QCOMPARE(positionClamp("300", 255), std::optional<std::string>("255"));
    QCOMPARE(positionClamp("255", 255), std::nullopt);
}

void TestSaveState::entriesNameTheFieldThatOverflows_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("expected");  // empty: converts
    QTest::newRow("all fit") << 3 << QStringList{"1.5", "", "-", "255.4"} << QString();
    QTest::newRow("Lives -1") << 3 << QStringList{"-1", "7", "0", "0"} << "Lives holds \"-1\"";
    QTest::newRow("Shots 256") << 3 << QStringList{"1", "256", "0", "0"} << "Shots holds \"256\"";
    QTest::newRow("Left/Right 1e3")
        << 3 << QStringList{"1", "2", "3", "1e3"} << "Left/Right holds \"1e3\"";
    QTest::newRow("no level") << -1 << QStringList{"1", "2", "3", "4"} << "Level has no selection";
}

void TestSaveState::entriesNameTheFieldThatOverflows() {
    QFETCH(int, level);
    QFETCH(QStringList, texts);
    QFETCH(QString, expected);
    Entries entries{level, {}};
    for (int i = 0; i < 4; ++i) entries.texts[i] = texts[i].toStdString();
    const auto values = valuesFromEntries(entries);
    if (expected.isEmpty()) {
        QVERIFY(values.ok());
        QCOMPARE(values.value(), (Values{3, 2, 0, 0, 255}));
        return;
    }
    QVERIFY(!values.ok());
    QCOMPARE(values.error().number, kErrOverflow);
    const QString text = QString::fromStdString(values.error().text);
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QVERIFY2(text.endsWith("Overflow"), qPrintable(text));
}

void TestSaveState::saveWritesOnlyTheFields_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<Values>("saved");
    QTest::addColumn<qsizetype>("sizeAfter");
    const Values original{12, 5, 0, 128, 64};
    QTest::newRow("same values") << qsizetype(9000) << original << qsizetype(9000);
    QTest::newRow("all changed") << qsizetype(9000) << Values{49, 255, 1, 0, 200}
                                 << qsizetype(9000);
    QTest::newRow("exactly 8304 bytes")
        << qsizetype(8304) << Values{0, 9, 9, 9, 9} << qsizetype(8304);
    QTest::newRow("short file grows") << qsizetype(100) << Values{1, 2, 3, 4, 5} << qsizetype(8304);
    QTest::newRow("empty file grows") << qsizetype(0) << Values{1, 2, 3, 4, 5} << qsizetype(8304);
}

void TestSaveState::saveWritesOnlyTheFields() {
    QFETCH(qsizetype, size);
    QFETCH(Values, saved);
    QFETCH(qsizetype, sizeAfter);
    const QString file = path(QStringLiteral("save.st0"));
    const QByteArray before = makeState(size, Values{12, 5, 0, 128, 64});
    QVERIFY(writeFile(file, before));

    const auto result = saveValues(local(file), saved);
    QVERIFY2(result.ok(), result.ok() ? "" : result.error().text.c_str());
    QCOMPARE(result.value().drift, Drift::none);

    const QByteArray after = readFile(file);
    QCOMPARE(after.size(), sizeAfter);
    QCOMPARE(after.left(size), makeState(size, saved).left(size));
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        QCOMPARE(std::uint8_t(after[qsizetype(kFields[i].offset())]), saved[i]);
    }
    for (qsizetype gap = size; gap < sizeAfter; ++gap) {  // a grown file's new bytes
        bool isField = false;
        for (const Field& field : kFields) isField = isField || field.offset() == gap;
        if (!isField) QCOMPARE(after[gap], '\0');
    }
    const auto reloaded = loadState(local(file));
    QVERIFY(reloaded.ok());
    QCOMPARE(reloaded.value().values, saved);
}

void TestSaveState::saveFailures_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("missing file is not created") << path("gone.st0") << 53;
    QTest::newRow("directory") << path("folder.st0") << 75;
}

void TestSaveState::saveFailures() {
    QFETCH(QString, target);
    QFETCH(int, errorNumber);
    if (target.endsWith("folder.st0")) QVERIFY(QDir().mkpath(target));
    const auto result = saveValues(local(target), Values{1, 2, 3, 4, 5});
    QVERIFY(!result.ok());
    QCOMPARE(result.error().number, errorNumber);
    QVERIFY(!result.error().text.empty());
    if (errorNumber == 53) QVERIFY(!QFile::exists(target));
}

void TestSaveState::saveRandomEdits() {
    const auto seed = std::random_device{}();
    qInfo("seed %u", seed);
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };
    const QString file = path(QStringLiteral("random.st0"));

    for (int round = 0; round < 25; ++round) {
        const qsizetype size = round % 2 ? uniform(8304, 8400) : uniform(8304, 70000);
        QByteArray before(size, '\0');
        for (char& byte : before) byte = char(uniform(0, 255));
        before[qsizetype(kFields[kLevel].offset())] = char(uniform(0, 49));
        QVERIFY(writeFile(file, before));

        const auto loaded = loadState(local(file));
        QVERIFY(loaded.ok());
        Values edited = loaded.value().values;
        QList<qsizetype> expected;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (uniform(0, 1)) edited[i] = std::uint8_t(uniform(0, kFields[i].maxValue));
            if (edited[i] != loaded.value().values[i]) expected.append(kFields[i].offset());
        }
        const auto saved = saveValues(local(file), edited, loaded.value());
        QVERIFY(saved.ok() && saved.value().drift == Drift::none);
        QCOMPARE(differences(before, readFile(file)), expected);
    }
}

void TestSaveState::saveChecksTheLoadedFile_data() {
    QTest::addColumn<QString>("folder");  // where the file lies
    QTest::addColumn<QString>("change");  // what happens to the file between Load and Save
    QTest::addColumn<Drift>("drift");
    QList<std::pair<QString, QString>> folders{{"temp", dir_.path()}};
#ifdef Q_OS_LINUX
    if (shm_.isValid()) folders.append({"tmpfs", shm_.path()});
#endif
    const QList<std::pair<QString, Drift>> changes{
        {"nothing", Drift::none},
        // The same size, time of last write and five bytes, but another file.
        {"another file renamed into its place", Drift::replaced},
        {"rewritten in place", Drift::modified},
        {"truncated", Drift::modified},
        {"grown", Drift::modified},
        {"time of last write moved", Drift::modified},
        {"a field byte changed, time put back", Drift::modified},
        // Writing the five bytes loses nothing of that change.
        {"another byte changed, time put back", Drift::none},
        {"permissions set to the same", Drift::none},
        {"permissions changed", Drift::none},
        {"moved away and back", Drift::none},
#ifdef Q_OS_UNIX
        {"a hard link to a backup made with cp -p in its place", Drift::replaced},
        {"a symbolic link to a backup made with cp -p in its place", Drift::replaced},
        {"a new hard link to it", Drift::none},
        {"time of last access moved", Drift::none},
        {"an extended attribute", Drift::none},
#endif
    };
    for (const auto& [where, folder] : folders) {
        for (const auto& [change, drift] : changes) {
            QTest::newRow(qPrintable(where + ": " + change)) << folder << change << drift;
        }
    }
}

void TestSaveState::saveChecksTheLoadedFile() {
    QFETCH(QString, folder);
    QFETCH(QString, change);
    QFETCH(Drift, drift);
    namespace fs = std::filesystem;
    const QString file = QDir(folder).filePath(QStringLiteral("drift.st0"));
    const fs::path native = local(file);
    const QByteArray state = makeState(9000, Values{12, 5, 0, 128, 64});
    QVERIFY(writeFile(file, state));
    // A time in whole seconds, which every system can set back exactly.
    const auto loadedTime = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(native)) -
                            std::chrono::seconds(60);
    fs::last_write_time(native, loadedTime);
    const auto loaded = loadState(native);
    QVERIFY(loaded.ok());

    const auto patch = [&](qsizetype offset, char byte) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(offset) && f.putChar(byte));
    };
    // A copy with the same bytes and time of last write, as cp -p makes it.
    const fs::path backup = local(QDir(folder).filePath(QStringLiteral("backup.st0")));
    const auto copyAsBackup = [&] {
        fs::remove(backup);
        QVERIFY(writeFile(QString::fromStdString(backup.string()), state));
        fs::last_write_time(backup, loadedTime);
    };
    const fs::path away = local(QDir(folder).filePath(QStringLiteral("away.st0")));
    fs::remove(away);
    if (change.startsWith("another file renamed")) {
        copyAsBackup();
        fs::rename(backup, native);
    } else if (change == "rewritten in place") {
        QVERIFY(writeFile(file, makeState(9000, Values{30, 31, 32, 33, 34})));
    } else if (change == "truncated") {
        QVERIFY(QFile::resize(file, 100));
    } else if (change == "grown") {
        QVERIFY(QFile::resize(file, 9500));
    } else if (change == "time of last write moved") {
        fs::last_write_time(native, loadedTime - std::chrono::seconds(10));
    } else if (change.startsWith("a field byte")) {
        patch(kFields[kShots].offset(), 9);
        fs::last_write_time(native, loadedTime);
    } else if (change.startsWith("another byte")) {
        patch(100, 'x');
        fs::last_write_time(native, loadedTime);
    } else if (change == "permissions set to the same") {
        fs::permissions(native, fs::status(native).permissions());
    } else if (change == "permissions changed") {
        fs::permissions(native, fs::perms::owner_read | fs::perms::owner_write);
    } else if (change == "moved away and back") {
        fs::rename(native, away);
        fs::rename(away, native);
    } else if (change.startsWith("a hard link to a backup")) {
        copyAsBackup();
        fs::remove(native);
        fs::create_hard_link(backup, native);
    } else if (change.startsWith("a symbolic link to a backup")) {
        copyAsBackup();
        fs::remove(native);
        fs::create_symlink(backup, native);
    } else if (change == "a new hard link to it") {
        fs::create_hard_link(native, away);
    }
#ifdef Q_OS_UNIX
    else if (change == "time of last access moved") {
        const struct timespec times[2] = {{1'000'000, 0}, {0, UTIME_OMIT}};
        QCOMPARE(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
    } else if (change == "an extended attribute") {
        if (::setxattr(native.c_str(), "user.quorvane", "1", 1, 0) != 0) {
            QSKIP("this file system keeps no extended attributes of users");
        }
    }
#endif
    const QByteArray before = readFile(file);
    const QByteArray backupBefore = readFile(QString::fromStdString(backup.string()));

    const Values saved{1, 2, 3, 4, 5};
    const auto result = saveValues(native, saved, loaded.value());
    QVERIFY2(result.ok(), result.ok() ? "" : result.error().text.c_str());
    QCOMPARE(result.value().drift, drift);
    fs::remove(away);
    if (drift != Drift::none) {
        QCOMPARE(readFile(file), before);  // nothing written
        QCOMPARE(readFile(QString::fromStdString(backup.string())), backupBefore);
        fs::remove(backup);
        return;
    }
    QByteArray expected = before;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        expected[qsizetype(kFields[i].offset())] = char(saved[i]);
    QCOMPARE(readFile(file), expected);
}

void TestSaveState::saveComparesStampAndBytes_data() {
    QTest::addColumn<FileStamp>("shift");  // added to the loaded stamp, as Save sees the file
    QTest::addColumn<QString>("numbers");  // how the file system numbers its files
    QTest::addColumn<QString>("link");     // how the path or the file's links changed
    QTest::addColumn<int>("field");        // whose byte changes on disk; -1: none
    QTest::addColumn<bool>("writeOnly");   // the file may be written but not read
    QTest::addColumn<Drift>("drift");
    QTest::addColumn<quint64>("identity");  // of the file system at Load; 0: none
    const QString stable = "stable";
    const QString madeUp = "made up";  // FAT, exFAT, FUSE, at Load and at Save
    const QString madeUpNow = "made up at Save only";
    const QString same = "as loaded";
    const QString linkCount = "another link count";  // a hard link to a copy in its place
    const QString symbolic = "a symbolic link now";  // a symbolic link to a copy in its place
    const QString elsewhere = "leads elsewhere";     // a link in the path made to lead elsewhere
    QTest::newRow("nothing") << FileStamp{} << stable << same << -1 << false << Drift::none
                             << quint64(0);
    QTest::newRow("nothing, write-only")
        << FileStamp{} << stable << same << -1 << true << Drift::none << quint64(0);
    QTest::newRow("nothing, numbers made up")
        << FileStamp{} << madeUp << same << -1 << false << Drift::none << quint64(0);
    // A link to a backup made with cp -p, or another save state renamed into
    // its place: another file, whatever it holds.
    QTest::newRow("another number")
        << FileStamp{0, 1} << stable << same << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another device and number")
        << FileStamp{1, 1} << stable << same << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another device")
        << FileStamp{1, 0} << stable << same << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another number, made up at Save only")
        << FileStamp{0, 1} << madeUpNow << same << -1 << false << Drift::replaced << quint64(0);
    // A new hard link to the file itself, or the path now a link to it.
    QTest::newRow("another link count, same number")
        << FileStamp{} << stable << linkCount << -1 << false << Drift::none << quint64(0);
    QTest::newRow("a symbolic link now, same number")
        << FileStamp{} << stable << symbolic << -1 << false << Drift::none << quint64(0);
    // As FAT and exFAT do once the cache lets the file go, or the stick comes
    // back: the same file unless a link shows another; a change in it is a change.
    QTest::newRow("another number, numbers made up")
        << FileStamp{0, 1} << madeUp << same << -1 << false << Drift::none << quint64(0);
    QTest::newRow("another device and number, numbers made up")
        << FileStamp{1, 1} << madeUp << same << -1 << false << Drift::none << quint64(0);
    QTest::newRow("another number, bytes unreadable, numbers made up")
        << FileStamp{0, 1} << madeUp << same << -1 << true << Drift::none << quint64(0);
    QTest::newRow("another number and time, numbers made up")
        << FileStamp{0, 1, 0, 1} << madeUp << same << -1 << false << Drift::modified << quint64(0);
    QTest::newRow("another number and size, numbers made up")
        << FileStamp{0, 1, 1} << madeUp << same << -1 << false << Drift::modified << quint64(0);
    QTest::newRow("another number and a field byte, numbers made up")
        << FileStamp{0, 1} << madeUp << same << int(kLives) << false << Drift::modified
        << quint64(0);
    QTest::newRow("another number and link count, numbers made up")
        << FileStamp{0, 1} << madeUp << linkCount << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another number, a symbolic link now, numbers made up")
        << FileStamp{0, 1} << madeUp << symbolic << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another number and link count, changed, numbers made up")
        << FileStamp{0, 1, 0, 1} << madeUp << linkCount << -1 << false << Drift::replaced
        << quint64(0);
    // Where the path leads decides, whatever the numbers say.
    QTest::newRow("leads elsewhere, same number")
        << FileStamp{} << stable << elsewhere << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("leads elsewhere, another number, numbers made up")
        << FileStamp{0, 1} << madeUp << elsewhere << -1 << false << Drift::replaced << quint64(0);
    QTest::newRow("another size") << FileStamp{0, 0, 1} << stable << same << -1 << false
                                  << Drift::modified << quint64(0);
    QTest::newRow("write time a nanosecond later")
        << FileStamp{0, 0, 0, 1} << stable << same << -1 << false << Drift::modified << quint64(0);
    QTest::newRow("write time a nanosecond later, write-only")
        << FileStamp{0, 0, 0, 1} << stable << same << -1 << true << Drift::modified << quint64(0);
    for (const Field& field : kFields) {
        const std::string name = std::string(field.name) + " byte changed";
        QTest::newRow(name.c_str()) << FileStamp{} << stable << same << int(&field - kFields.data())
                                    << false << Drift::modified << quint64(0);
    }
}

// The stamp is faked, so that each part of it and each byte is compared on its own.
void TestSaveState::saveComparesStampAndBytes() {
    QFETCH(FileStamp, shift);
    QFETCH(QString, numbers);
    QFETCH(QString, link);
    QFETCH(int, field);
    QFETCH(bool, writeOnly);
    QFETCH(Drift, drift);
    QFETCH(quint64, identity);
    const QString file = path(QStringLiteral("compare.st0"));
    const Values old{12, 5, 0, 128, 64};
    QVERIFY(writeFile(file, makeState(9000, old)));
    const auto load = loadState(local(file));
    QVERIFY(load.ok());
    Snapshot loaded = load.value();
    loaded.stamp.numbering = numbers == "made up"   ? Numbering::madeUp
                             : numbers == "unknown" ? Numbering::unknown
                                                    : Numbering::kept;
    loaded.stamp.fileSystem = identity;
    if (field >= 0) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(kFields[field].offset()) &&
                f.putChar(char(old[field] + 1)));
    }
    const QByteArray before = readFile(file);

    FaultyOps faulty =
        writeOnly ? FaultyOps("open", 1, {kErrPermissionDenied, "denied"}) : FaultyOps();
    FileOps ops = faulty.ops();
    FileStamp seen = loaded.stamp;
    seen.volume += shift.volume;
    seen.index += shift.index;
    seen.size += shift.size;
    seen.modified += shift.modified;
    seen.numbering = numbers == "stable"    ? Numbering::kept
                     : numbers == "unknown" ? Numbering::unknown
                                            : Numbering::madeUp;
    seen.fileSystem += shift.fileSystem;
    seen.links += link == "another link count";
    if (link == "leads elsewhere") seen.target += "/elsewhere";
    ops.info = [&, real = ops.info](FileHandle handle) -> Result<FileInfo> {
        const auto info = real(handle);
        if (!info.ok()) return info;
        return FileInfo{info.value().kind, seen};
    };
    ops.kindAt = [&, real = ops.kindAt](const std::filesystem::path& at) -> Result<PathKind> {
        const auto kind = real(at);
        if (!kind.ok()) return kind;
        return PathKind{kind.value().kind, link == "a symbolic link now"};
    };

    const Values saved{1, 2, 3, 4, 5};
    const auto result = saveValues(local(file), saved, loaded, ops);
    QVERIFY2(result.ok(), result.ok() ? "" : result.error().text.c_str());
    QCOMPARE(result.value().drift, drift);
    if (drift != Drift::none) {
        QCOMPARE(readFile(file), before);
        return;
    }
    QCOMPARE(readFile(file), makeState(9000, saved));
}

void TestSaveState::saveStampIsTheNextSnapshot() {
    const QString file = path(QStringLiteral("again.st0"));
    QVERIFY(writeFile(file, makeState(100, Values{})));
    const auto loaded = loadState(local(file));
    QVERIFY(loaded.ok());

    const Values first{1, 2, 3, 4, 5};
    const auto saved = saveValues(local(file), first, loaded.value());
    QVERIFY(saved.ok() && saved.value().drift == Drift::none);
    const auto reloaded = loadState(local(file));
    QVERIFY(reloaded.ok());
    QCOMPARE(saved.value().snapshot.stamp, reloaded.value().stamp);  // grown to 8304 and written
    QCOMPARE(saved.value().snapshot.stamp.size, 8304);

    const auto again = saveValues(local(file), Values{6, 7, 8, 9, 10},
                                  Snapshot{first, saved.value().snapshot.stamp});
    QVERIFY(again.ok());
    QCOMPARE(again.value().drift, Drift::none);
    QCOMPARE(loadState(local(file)).value().values, (Values{6, 7, 8, 9, 10}));
}

// Windows sets a written file's time of last write when the writing handle is
// closed; the stamp the next Save compares with must be taken after that.
void TestSaveState::saveStampIsTakenAfterClose() {
    struct {
        std::int64_t moved = 0;  // added to every write time the layer reports
        QList<FileHandle> written;
    } disk;
    const FileOps& real = FileOps::system();
    FileOps ops = real;
    ops.info = [&](FileHandle handle) -> Result<FileInfo> {
        auto info = real.info(handle);
        if (!info.ok()) return info;
        FileInfo moved = info.value();
        moved.stamp.modified += disk.moved;
        return moved;
    };
    ops.writeByte = [&](FileHandle handle, std::int64_t offset, std::uint8_t byte) {
        disk.written.append(handle);
        return real.writeByte(handle, offset, byte);
    };
    ops.close = [&](FileHandle handle) {
        if (disk.written.removeAll(handle) > 0) disk.moved += 1000;
        return real.close(handle);
    };

    const QString file = path(QStringLiteral("lazy.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(local(file), ops);
    QVERIFY(loaded.ok());
    const Values first{1, 2, 3, 4, 5};
    const auto saved = saveValues(local(file), first, loaded.value(), ops);
    QVERIFY(saved.ok() && saved.value().drift == Drift::none);
    QCOMPARE(disk.moved, 1000);

    const Values second{6, 7, 8, 9, 10};
    const auto again =
        saveValues(local(file), second, Snapshot{first, saved.value().snapshot.stamp}, ops);
    QVERIFY(again.ok());
    QCOMPARE(again.value().drift, Drift::none);
    QCOMPARE(loadState(local(file)).value().values, second);

    // A real change after that Save still asks.
    disk.moved += 1;
    const auto changed =
        saveValues(local(file), first, Snapshot{second, again.value().snapshot.stamp}, ops);
    QVERIFY(changed.ok());
    QCOMPARE(changed.value().drift, Drift::modified);
    QCOMPARE(loadState(local(file)).value().values, second);
}

void TestSaveState::saveStampWhenTheLookAfterCloseFails_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("the file cannot be opened again (write-only)") << "unreadable";
    QTest::newRow("another file was put in its place") << "replaced";
}

// The stamp the next Save compares with is that of the file written: taken
// before the close when the look after it fails or finds another file.
void TestSaveState::saveStampWhenTheLookAfterCloseFails() {
    QFETCH(QString, what);
    namespace fs = std::filesystem;
    const QString file = path(QStringLiteral("looked.st0"));
    const QString other = path(QStringLiteral("other.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    QVERIFY(writeFile(other, makeState(9000, Values{30, 31, 32, 33, 34})));
    const auto loaded = loadState(local(file));
    QVERIFY(loaded.ok());

    // The third open of the Save is its look after the close.
    FaultyOps faulty =
        what == "unreadable" ? FaultyOps("open", 3, {kErrPermissionDenied, "denied"}) : FaultyOps();
    FileOps ops = faulty.ops();
    int looks = 0;
    ops.kindAt = [&, real = ops.kindAt](const fs::path& at) {
        if (++looks == 3 && what == "replaced") fs::rename(local(other), local(file));
        return real(at);
    };
    const Values first{1, 2, 3, 4, 5};
    const auto saved = saveValues(local(file), first, loaded.value(), ops);
    QVERIFY(saved.ok() && saved.value().drift == Drift::none);
    QCOMPARE(saved.value().snapshot.stamp.index, loaded.value().stamp.index);
    QCOMPARE(saved.value().snapshot.stamp.size, 9000);

    const auto again = saveValues(local(file), Values{6, 7, 8, 9, 10},
                                  Snapshot{first, saved.value().snapshot.stamp});
    QVERIFY(again.ok());
    if (what == "replaced") {
        QCOMPARE(again.value().drift, Drift::replaced);
        QCOMPARE(readFile(file), makeState(9000, Values{30, 31, 32, 33, 34}));
    } else {
        QCOMPARE(again.value().drift, Drift::none);
        QCOMPARE(readFile(file), makeState(9000, Values{6, 7, 8, 9, 10}));
    }
}

// The mark a name shows for a character, isolated left to right.
QString mark(char32_t code) {
    return QStringLiteral("\u2066<U+%1>\u2069").arg(uint(code), 4, 16, QChar('0')).toUpper();
}

void TestSaveState::shownName_data() {
    QTest::addColumn<QByteArray>("name");  // bytes, as a POSIX name may be
    QTest::addColumn<QString>("shown");    // between the isolates
    QTest::newRow("plain") << QByteArray("saves/slot.st0") << "saves/slot.st0";
    QTest::newRow("beyond ASCII") << QByteArray("セーブ/スロット.st1") << "セーブ/スロット.st1";
    QTest::newRow("right-to-left script") << QByteArray("שמירה.st0") << "שמירה.st0";
    QTest::newRow("right-to-left override: looks like .st0")
        << QByteArray("save\u202E0ts.txt") << "save" + mark(0x202E) + "0ts.txt";
    for (const char32_t code :
         {0x061c, 0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d, 0x2066, 0x2067, 0x2068, 0x2069}) {
        const QString text = QString::fromUcs4(&code, 1);
        QTest::newRow(
            qPrintable(QStringLiteral("bidirectional control U+%1").arg(uint(code), 4, 16)))
            << ("a" + text + "b.st0").toUtf8() << "a" + mark(code) + "b.st0";
    }
    // Unicode's default ignorable code points, the other marks never seen, the
    // prepended concatenation marks, and what looks like a plain space: the
    // other space separators and the braille blank.
    for (const char32_t code :
         {0x00ad, 0x034f, 0x115f, 0x1160,  0x17b4,  0x180e,  0x3164,  0xfe00,  0xfe0f,
          0xffa0, 0xfff9, 0xfffb, 0x1bca0, 0x1d173, 0xe0001, 0xe007f, 0xe0100, 0xe0fff,
          0x0600, 0x0605, 0x06dd, 0x070f,  0x0890,  0x0891,  0x08e2,  0x110bd, 0x110cd,
          0x2800, 0x00a0, 0x1680, 0x2000,  0x2007,  0x200a,  0x202f,  0x205f,  0x3000}) {
        const QString text = QString::fromUcs4(&code, 1);
        QTest::newRow(qPrintable(QStringLiteral("invisible U+%1").arg(uint(code), 4, 16)))
            << ("slo" + text + "t.st0").toUtf8() << "slo" + mark(code) + "t.st0";
    }
    // Their neighbours are seen, the plain space too.
    for (const char32_t code : {0x0020, 0x00ac, 0x00ae, 0x0606, 0x06de, 0x0892, 0x180a, 0x2027,
                                0x2801, 0xfe10, 0xfffc, 0x110be, 0x1d172, 0x1681, 0x3001}) {
        const QString text = QString::fromUcs4(&code, 1);
        QTest::newRow(qPrintable(QStringLiteral("seen U+%1").arg(uint(code), 4, 16, QChar('0'))))
            << ("slo" + text + "t.st0").toUtf8() << "slo" + text + "t.st0";
    }
    QTest::newRow("zero-width space")
        << QByteArray("slot\u200B.st0") << "slot" + mark(0x200B) + ".st0";
    QTest::newRow("zero-width joiner")
        << QByteArray("a\u200Db.st0") << "a" + mark(0x200D) + "b.st0";
    QTest::newRow("byte order mark") << QByteArray("\uFEFFslot.st0") << mark(0xFEFF) + "slot.st0";
    QTest::newRow("newline: no second line")
        << QByteArray("a\nb.st0") << "a" + mark(0x0A) + "b.st0";
    QTest::newRow("line separator") << QByteArray("a\u2028b.st0") << "a" + mark(0x2028) + "b.st0";
    QTest::newRow("escape") << QByteArray("a\x1b[31mb.st0") << "a" + mark(0x1B) + "[31mb.st0";
    QTest::newRow("C1 control") << QByteArray("a\u0085b.st0") << "a" + mark(0x85) + "b.st0";
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.st0") << "caf\uFFFD.st0";
    QTest::newRow("cut short at the end") << QByteArray("slot\xe3\x81") << "slot\uFFFD\uFFFD";
    QTest::newRow("overlong slash") << QByteArray(
                                           "a\xc0\xaf"
                                           "b")
                                    << "a\uFFFD\uFFFDb";
    QTest::newRow("overlong slash in three bytes") << QByteArray(
                                                          "a\xe0\x80\xaf"
                                                          "b")
                                                   << "a\uFFFD\uFFFD\uFFFDb";
    QTest::newRow("overlong slash in four bytes") << QByteArray(
                                                         "a\xf0\x80\x80\xaf"
                                                         "b")
                                                  << "a\uFFFD\uFFFD\uFFFD\uFFFDb";
    QTest::newRow("surrogate") << QByteArray(
                                      "a\xed\xa0\x80"
                                      "b")
                               << "a\uFFFD\uFFFD\uFFFDb";
}

// How a name stands in a message: it cannot reorder the text around it, and
// nothing in it is invisible.
void TestSaveState::shownName() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // Compared as bytes: as text, raw bytes that are not UTF-8 would read as
    // the very U+FFFD that is expected.
    const std::string text = quorvane::shownName(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(text), (QChar(0x2068) + shown + QChar(0x2069)).toUtf8());
}

void TestSaveState::driftQuestion_data() {
    QTest::addColumn<Drift>("drift");
    QTest::addColumn<qint64>("size");  // as Save found the file
    QTest::addColumn<QString>("text");
    const QString name = "\"\u2068slot.st0\u2069\"";
    const QString changed = "The file " + name + " was changed on disk since it was loaded.";
    const QString another = "The name " + name +
                            " now leads to another file than the one that was loaded (a link to "
                            "another file, or another file put in its place).";
    const QString end = ". Cancel writes nothing; Load shows what the file holds now.";
    QTest::newRow("changed") << Drift::modified << qint64(9000)
                             << changed + "\n\nWrite Anyway writes your values into it" + end;
    QTest::newRow("changed, exactly as long as the fields need")
        << Drift::modified << qint64(8304)
        << changed + "\n\nWrite Anyway writes your values into it" + end;
    QTest::newRow("changed, a byte too short")
        << Drift::modified << qint64(8303)
        << changed +
               " It now holds 8303 bytes, fewer than the 8304 that reach its values.\n\nWrite "
               "Anyway writes your values into it, lengthening it to 8304 bytes with zeros" +
               end;
    QTest::newRow("changed, one byte")
        << Drift::modified << qint64(1)
        << changed +
               " It now holds 1 byte, fewer than the 8304 that reach its values.\n\nWrite "
               "Anyway writes your values into it, lengthening it to 8304 bytes with zeros" +
               end;
    QTest::newRow("another file") << Drift::replaced << qint64(9000)
                                  << another +
                                         "\n\nWrite Anyway writes your values into that file" + end;
    // Words that fit an untouched file as well as another one.
    QTest::newRow("another number, nothing else")
        << Drift::renumbered << qint64(9000)
        << "The file " + name +
               " now has another file number than when it was loaded, but its size, time of last "
               "write and values are as they were. This file system does not tell whether it "
               "gave the untouched file a new number, as some do, or whether another file was "
               "put in its place.\n\nWrite Anyway writes your values into the file the name leads "
               "to now" +
               end;
}

void TestSaveState::driftQuestion() {
    QFETCH(Drift, drift);
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(quorvane::driftQuestion(drift, "slot.st0", size)), text);
}

void TestSaveState::loadAndSaveMakeOnlyTheirCalls_data() {
    QTest::addColumn<bool>("load");
    QTest::addColumn<bool>("snapshot");   // Save compares with what Load saw
    QTest::addColumn<bool>("writeOnly");  // the file may be written but not read
    QTest::addColumn<QStringList>("expected");
    const QStringList reads{"readByte 8277", "readByte 8279", "readByte 8280", "readByte 8301",
                            "readByte 8303"};
    const QStringList writes{"kindAt",         "open write",     "info",           "reserve 8304",
                             "writeByte 8277", "writeByte 8279", "writeByte 8280", "writeByte 8301",
                             "writeByte 8303", "flush",          "info",           "close",
                             "kindAt",         "open read",      "info",           "close"};
    QTest::newRow("load") << true << false << false
                          << QStringList{"kindAt", "open read", "info"} + reads +
                                 QStringList{"close"};
    // Compared while open for reading only, then opened for writing.
    QTest::newRow("save after load")
        << false << true << false
        << QStringList{"kindAt", "open read", "info"} + reads + QStringList{"close"} + writes;
    QTest::newRow("save without load") << false << false << false << writes;
    QTest::newRow("save into a file that may only be written")
        << false << true << true
        << QStringList{"kindAt", "open read", "kindAt", "open look", "info", "close"} + writes;
}

void TestSaveState::loadAndSaveMakeOnlyTheirCalls() {
    QFETCH(bool, load);
    QFETCH(bool, snapshot);
    QFETCH(bool, writeOnly);
    QFETCH(QStringList, expected);
    const QString file = path(QStringLiteral("calls.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(local(file));
    QVERIFY(loaded.ok());

    FaultyOps recorder =
        writeOnly ? FaultyOps("open", 1, {kErrPermissionDenied, "denied"}) : FaultyOps();
    if (load) {
        QVERIFY(loadState(local(file), recorder.ops()).ok());
    } else {
        const auto saved =
            saveValues(local(file), Values{1, 2, 3, 4, 5},
                       snapshot ? std::optional(loaded.value()) : std::nullopt, recorder.ops());
        QVERIFY(saved.ok() && saved.value().drift == Drift::none);
        QCOMPARE(loadState(local(file)).value().values, (Values{1, 2, 3, 4, 5}));
    }
    QCOMPARE(recorder.calls, expected);
    QCOMPARE(recorder.opened, recorder.closed);
}

void TestSaveState::loadFaults_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("at");
    QTest::newRow("open") << "open" << 1;
    QTest::newRow("info") << "info" << 1;
    QTest::newRow("first read") << "readByte" << 1;
    QTest::newRow("last read") << "readByte" << 5;
    QTest::newRow("close") << "close" << 1;
}

void TestSaveState::loadFaults() {
    QFETCH(QString, call);
    QFETCH(int, at);
    const QString file = path(QStringLiteral("fault.st0"));
    const QByteArray before = makeState(9000, Values{12, 5, 0, 128, 64});
    QVERIFY(writeFile(file, before));
    const Error injected{kErrDeviceIo, "Input/output error"};
    FaultyOps faulty{call, at, injected};
    const auto loaded = loadState(local(file), faulty.ops());
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, injected.number);
    QCOMPARE(loaded.error().text, injected.text);
    QCOMPARE(faulty.opened, faulty.closed);
    QCOMPARE(readFile(file), before);
}

void TestSaveState::saveFaults_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<int>("written");  // fields in the file before the failure
    QTest::newRow("open: gone") << "open" << 1 << 53 << 0;
    QTest::newRow("what it is") << "info" << 1 << 57 << 0;
    QTest::newRow("comparing with the loaded bytes") << "readByte" << 3 << 57 << 0;
    QTest::newRow("closing after the comparison") << "close" << 1 << 57 << 0;
    QTest::newRow("open for writing: read-only") << "open" << 2 << 70 << 0;
    QTest::newRow("what it is, open for writing") << "info" << 2 << 57 << 0;
    QTest::newRow("room for the fields: size limit") << "reserve" << 1 << 61 << 0;
    QTest::newRow("first write: disk full") << "writeByte" << 1 << 61 << 0;
    QTest::newRow("second write") << "writeByte" << 2 << 57 << 1;
    QTest::newRow("third write") << "writeByte" << 3 << 57 << 2;
    QTest::newRow("fourth write") << "writeByte" << 4 << 61 << 3;
    QTest::newRow("fifth write") << "writeByte" << 5 << 61 << 4;
    QTest::newRow("flush") << "flush" << 1 << 57 << 5;
    QTest::newRow("what it is afterwards") << "info" << 3 << 57 << 5;
    QTest::newRow("close") << "close" << 2 << 57 << 5;
}

void TestSaveState::saveFaults() {
    QFETCH(QString, call);
    QFETCH(int, at);
    QFETCH(int, errorNumber);
    QFETCH(int, written);
    const QString file = path(QStringLiteral("fault.st0"));
    const Values old{12, 5, 0, 128, 64};
    const Values saved{1, 2, 3, 4, 5};
    QVERIFY(writeFile(file, makeState(9000, old)));
    const auto loaded = loadState(local(file));
    QVERIFY(loaded.ok());
    FaultyOps faulty{call, at, {errorNumber, "injected"}};

    const auto failure = saveValues(local(file), saved, loaded.value(), faulty.ops());
    QVERIFY2(!failure.ok(), "a failure must never be reported as success");
    QCOMPARE(failure.error().number, errorNumber);
    QCOMPARE(failure.error().text, std::string("injected"));
    QCOMPARE(faulty.opened, faulty.closed);
    Values expected = old;  // the writes before the failure are in the file, no others
    for (int i = 0; i < written; ++i) expected[i] = saved[i];
    QCOMPARE(readFile(file), makeState(9000, expected));
}

QTEST_APPLESS_MAIN(TestSaveState)
#include "tst_savestate.moc"
