// The save-state core: field table, loading and saving the five bytes, and the
// rules that turn typed text into bytes.
#include <QTemporaryDir>
#include <QTest>
#include <random>

#include "fixtures.h"
#include "numbers.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::differences;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;

class TestSaveState : public QObject {
    Q_OBJECT

private slots:
    void fieldTable_data();
    void fieldTable();
    void gapBytesBelongToNoField();

    void load_data();
    void load();
    void loadFailures_data();
    void loadFailures();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void TestSaveState::fieldTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<long>("position");
    QTest::addColumn<long>("offset");
    QTest::addColumn<int>("maxValue");
    QTest::newRow("Level") << int(kLevel) << 8278L << 0x2055L << 49;
    QTest::newRow("Lives") << int(kLives) << 8280L << 0x2057L << 255;
    QTest::newRow("Shots") << int(kShots) << 8281L << 0x2058L << 255;
    QTest::newRow("Up/Down") << int(kUpDown) << 8302L << 0x206DL << 255;
    QTest::newRow("Left/Right") << int(kLeftRight) << 8304L << 0x206FL << 255;
}

void TestSaveState::fieldTable() {
    QFETCH(int, index);
    QFETCH(long, position);
    QFETCH(long, offset);
    QFETCH(int, maxValue);
    const Field& field = kFields.at(index);
    QCOMPARE(QString::fromUtf8(field.name.data(), field.name.size()),
             QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(field.position, position);
    QCOMPARE(field.offset(), offset);
    QCOMPARE(field.maxValue, maxValue);
}

void TestSaveState::gapBytesBelongToNoField() {
    for (const Field& field : kFields) {
        QVERIFY(field.position != 8279);
        QVERIFY(field.position != 8303);
    }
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

    const auto loaded = loadValues(local(file));
    QVERIFY2(loaded.ok(), loaded.error().text.c_str());
    QCOMPARE(loaded.value(), expected);
    QCOMPARE(readFile(file), bytes);
}

void TestSaveState::loadFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("missing file") << QStringLiteral("missing.st0") << -1 << 53;
    QTest::newRow("directory") << QStringLiteral("folder.st0") << -1 << 75;
    QTest::newRow("level 50") << QStringLiteral("level50.st0") << 50 << kErrInvalidPropertyValue;
    QTest::newRow("level 255") << QStringLiteral("level255.st0") << 255 << kErrInvalidPropertyValue;
}

void TestSaveState::loadFailures() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(int, errorNumber);
    const QString file = path(name);
    if (name.startsWith(QLatin1String("folder"))) QVERIFY(QDir().mkpath(file));
    if (level >= 0) {
        QVERIFY(writeFile(file, makeState(9000, Values{std::uint8_t(level), 1, 2, 3, 4})));
    }

    const auto loaded = loadValues(local(file));
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, errorNumber);
    QVERIFY(!loaded.error().text.empty());
    if (level < 0 && !name.startsWith(QLatin1String("folder"))) {
        QVERIFY2(!QFile::exists(file), "loading must never create the file");
    }
}

QTEST_APPLESS_MAIN(TestSaveState)
#include "tst_savestate.moc"
