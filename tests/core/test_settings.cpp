/*
 * Reads and writes the program's INI file, which holds CP932 text, or UTF-8 behind a BOM when a
 * value needs it. init gives each test function and data row its own folder under one temporary
 * directory, with torvelo.ini and, for some tests, a sheetconv converter beside it. writeIni and
 * iniText go through the codec, so the files on disk hold the encoded bytes. readSettings takes a
 * SettingsFile and the program folder, and reports problems through ScriptedPrompts, whose
 * collected messages the tests inspect. writeSettingsAtExit stores a Settings back, together with
 * two flags that end up as ＳＱＬ表示 and ヘッダー表示.
 */
#include "common/codec.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace settings_file;

class TestSettings : public QObject {
    Q_OBJECT
private:
    // The directory lives as long as the test object, so every folder made by init sits under it
    // and is removed with it.
    QTemporaryDir m_dir;
    QString m_program; // the program folder of these tests
    QString m_ini;

    // Truncates the file and writes the text as CP932 bytes. If the file will not open, QVERIFY
    // fails the test and returns before anything is written.
    void writeIni(const QString &text)
    {
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(codec::toCp932(text));
    }
    // Gives an empty string when the file is missing, so a missing file and an empty one look the
    // same here.
    QString iniText()
    {
        QFile f(m_ini);
        return f.open(QIODevice::ReadOnly) ? codec::fromCp932(f.readAll()) : QString();
    }
    // The converter's content matters only as empty or non-empty: an empty file disables linking,
    // and any bytes keep it enabled.
    void makeConverter(const QByteArray &content)
    {
        QFile f(m_program + QStringLiteral("/sheetconv"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    void init()
    {
        // The folder name joins the function name and the data tag, for example "readRulescolumn
        // rounds", so data rows never share an INI file.
        m_program = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(m_program);
        m_ini = m_program + QStringLiteral("/torvelo.ini");
    }

    void defaultsWithoutFile()
    {
        ScriptedPrompts prompts;
        // With no file on disk, every field takes its default, no message is raised, and the file
        // is not created (checked at the end).
        const Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        QCOMPARE(s.connectionString, QString());
        QCOMPARE(s.showStatement, false);
        // The work folder defaults to the program folder with a slash appended.
        QCOMPARE(s.workFolder, m_program + u'/');
        QCOMPARE(s.sheet, QStringLiteral("1"));
        QCOMPARE(s.columnPosition, qint16(1));
        QCOMPARE(s.rowPosition, qint16(1));
        QCOMPARE(s.maxRecords, 0);
        QCOMPARE(s.converterPath, QString()); // no converter beside the program
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!QFile::exists(m_ini));
    }

    // One key at a time, its stored text, and the field it must give.
    void readRules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        // The expected value is compared as a QVariant, so its type must match the field's type: a
        // bool for flags, an int for numbers and the qint16 positions.
        QTest::addColumn<QVariant>("expected");
        const QString env = QStringLiteral("[環境設定]\r\n");
        const QString link = QStringLiteral("[外部連携]\r\n");
        QTest::newRow("SQL ON") << env + QStringLiteral("ＳＱＬ表示=ON") << "showStatement" << QVariant(true);
        // ON is matched case-sensitively, so "on" leaves the flag off.
        QTest::newRow("SQL on lower case") << env + QStringLiteral("ＳＱＬ表示=on") << "showStatement" << QVariant(false);
        QTest::newRow("header ON") << env + QStringLiteral("ヘッダー表示=ON") << "writeHeader" << QVariant(true);
        QTest::newRow("work folder gets slash") << env + QStringLiteral("作業フォルダ=/data") << "workFolder" << QVariant(QStringLiteral("/data/"));
        QTest::newRow("work folder keeps slash") << env + QStringLiteral("作業フォルダ=/data/") << "workFolder" << QVariant(QStringLiteral("/data/"));
        QTest::newRow("row limit blank-led") << env + QStringLiteral("最大件数= 65536") << "exportRowLimit" << QVariant(65536);
        // This key takes only a whole number: "12x" gives 0, while カラム位置=3abc keeps its leading 3.
        QTest::newRow("row limit not a number") << env + QStringLiteral("最大件数=12x") << "exportRowLimit" << QVariant(0);
        QTest::newRow("column 3abc") << link + QStringLiteral("カラム位置=3abc") << "columnPosition" << QVariant(3);
        QTest::newRow("column abc") << link + QStringLiteral("カラム位置=abc") << "columnPosition" << QVariant(0);
        // An empty value keeps the default of 1, but a value with no digits at all, such as "abc",
        // gives 0.
        QTest::newRow("column empty is default") << link + QStringLiteral("カラム位置=") << "columnPosition" << QVariant(1);
        // Fractions are rounded half to even: 2.6 becomes 3 and 2.5 becomes 2.
        QTest::newRow("column rounds") << link + QStringLiteral("カラム位置=2.6") << "columnPosition" << QVariant(3);
        QTest::newRow("column half to even") << link + QStringLiteral("カラム位置=2.5") << "columnPosition" << QVariant(2);
        // 40000 is out of qint16 range, so the position becomes 0 instead of being clamped.
        QTest::newRow("column out of range") << link + QStringLiteral("カラム位置=40000") << "columnPosition" << QVariant(0);
        // Blanks inside the number are skipped, and reading stops at the first other character: "
        // 1 2x" gives 12.
        QTest::newRow("row blanks skipped") << link + QStringLiteral("行位置= 1 2x") << "rowPosition" << QVariant(12);
        QTest::newRow("max records 32-bit") << link + QStringLiteral("最大レコード数=100000") << "maxRecords" << QVariant(100000);
        QTest::newRow("sheet name") << link + QStringLiteral("シート番号=売上") << "sheet" << QVariant(QStringLiteral("売上"));
        QTest::newRow("clear") << link + QStringLiteral("クリア有無=1") << "clearToMax" << QVariant(1);
        // The login timeout is read only from 環境設定. Only plain ASCII digits from 0 through 86400,
        // with blanks trimmed around them, are used; any other value falls back to 30.
        QTest::newRow("login timeout absent") << env << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout 5") << env + QStringLiteral("ログインタイムアウト=5") << "loginTimeout" << QVariant(5);
        QTest::newRow("login timeout 0: none") << env + QStringLiteral("ログインタイムアウト=0") << "loginTimeout" << QVariant(0);
        QTest::newRow("login timeout blanks") << env + QStringLiteral("ログインタイムアウト= 12 ") << "loginTimeout" << QVariant(12);
        QTest::newRow("login timeout a day") << env + QStringLiteral("ログインタイムアウト=86400") << "loginTimeout" << QVariant(86400);
        QTest::newRow("login timeout empty") << env + QStringLiteral("ログインタイムアウト=") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout negative") << env + QStringLiteral("ログインタイムアウト=-1") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout 3abc") << env + QStringLiteral("ログインタイムアウト=3abc") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout fraction") << env + QStringLiteral("ログインタイムアウト=2.5") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout full-width digits") << env + QStringLiteral("ログインタイムアウト=５") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout over a day") << env + QStringLiteral("ログインタイムアウト=86401") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout huge") << env + QStringLiteral("ログインタイムアウト=99999999999999999999") << "loginTimeout" << QVariant(30);
        QTest::newRow("login timeout in the other section") << link + QStringLiteral("ログインタイムアウト=5") << "loginTimeout" << QVariant(30);
        // The formula guard is on only for the exact text "1" after trimming, and only in 環境設定.
        // ON, 0, an absent key or the other section all leave it off.
        QTest::newRow("formula guard absent: off") << env << "formulaGuard" << QVariant(false);
        QTest::newRow("formula guard 1") << env + QStringLiteral("数式ガード=1") << "formulaGuard" << QVariant(true);
        QTest::newRow("formula guard blanks") << env + QStringLiteral("数式ガード= 1 ") << "formulaGuard" << QVariant(true);
        QTest::newRow("formula guard 0") << env + QStringLiteral("数式ガード=0") << "formulaGuard" << QVariant(false);
        QTest::newRow("formula guard ON is not 1") << env + QStringLiteral("数式ガード=ON") << "formulaGuard" << QVariant(false);
        QTest::newRow("formula guard in the other section") << link + QStringLiteral("数式ガード=1") << "formulaGuard" << QVariant(false);
    }
    void readRules()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // Lines end in CRLF, which matches the file text that writeAtExit expects.
        writeIni(line + QStringLiteral("\r\n"));
        ScriptedPrompts prompts;
        const Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        // The qint16 and enum-like fields are cast to int, so they compare equal to the
        // QVariant(int) values in the rows.
        const QHash<QString, QVariant> fields = {
            {QStringLiteral("showStatement"), s.showStatement}, {QStringLiteral("writeHeader"), s.writeHeader},
            {QStringLiteral("workFolder"), s.workFolder}, {QStringLiteral("exportRowLimit"), s.exportRowLimit},
            {QStringLiteral("columnPosition"), int(s.columnPosition)}, {QStringLiteral("rowPosition"), int(s.rowPosition)},
            {QStringLiteral("maxRecords"), s.maxRecords}, {QStringLiteral("sheet"), s.sheet},
            {QStringLiteral("clearToMax"), int(s.clearToMax)}, {QStringLiteral("loginTimeout"), s.loginTimeout},
            {QStringLiteral("formulaGuard"), s.formulaGuard},
        };
        // A field name that is not in the map gives an invalid QVariant, and the comparison fails.
        QCOMPARE(fields.value(field), expected);
    }

    // When the file names no converter and sheetconv exists beside the program, readSettings picks
    // up that file and writes its path back under 外部連携/Ｅｘｃｅｌ連携, with no message.
    void defaultConverterIsWrittenBack()
    {
        makeConverter("#!/bin/sh\n");
        ScriptedPrompts prompts;
        const Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        const QString expected = m_program + QStringLiteral("/sheetconv");
        QCOMPARE(s.converterPath, expected);
        QCOMPARE(SettingsFile(m_ini).ReadSetting(QStringLiteral("外部連携"), QStringLiteral("Ｅｘｃｅｌ連携")), expected);
        QVERIFY(prompts.messages.isEmpty());
    }

    void emptyConverterIsDisabledSilently()
    {
        // An empty converter file at the named path turns linking off without a prompt.
        makeConverter(QByteArray());
        writeIni(QStringLiteral("[外部連携]\r\nＥｘｃｅｌ連携=%1/sheetconv\r\n").arg(m_program));
        ScriptedPrompts prompts;
        QCOMPARE(readSettings(SettingsFile(m_ini), m_program, prompts).converterPath, QString());
        QVERIFY(prompts.messages.isEmpty());
    }

    // A named converter that does not exist gives one message of three lines joined by "\r": the
    // failure, the notice that linking is off, and a 詳細： line that carries more text.
    void missingNamedConverterIsReportedAndNothingLinkedIsWritten()
    {
        writeIni(QStringLiteral("[外部連携]\r\nＥｘｃｅｌ連携=/nowhere/sheetconv\r\nＥｘｃｅｌファイル=/tmp/old.xlsx\r\n"));
        ScriptedPrompts prompts;
        Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        QCOMPARE(s.converterPath, QString());
        QCOMPARE(prompts.messages.size(), 1);
        const QStringList lines = prompts.messages.first().split(u'\r');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携情報の取得に失敗しました"));
        QCOMPARE(lines[1], QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携は無効になります。ＩＮＩファイルを確認してください"));
        QVERIFY(lines[2].startsWith(QStringLiteral("詳細：")) && lines[2].size() > 3);

        s.excelFileName = QStringLiteral("/tmp/new.xlsx");
        writeSettingsAtExit(SettingsFile(m_ini), s, false, false);
        // With linking off, the exit write keeps the old Ｅｘｃｅｌファイル value and does not store the
        // new file name.
        QCOMPARE(SettingsFile(m_ini).ReadSetting(QStringLiteral("外部連携"), QStringLiteral("Ｅｘｃｅｌファイル")), QStringLiteral("/tmp/old.xlsx"));
    }

    void writeAtExit()
    {
        // A non-empty converter keeps linking on, so the 外部連携 keys are written.
        makeConverter("x");
        ScriptedPrompts prompts;
        Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        s.dataSourceName = QStringLiteral("売上DB");
        s.connectionString = QStringLiteral("DSN=売上DB;UID=scott;PWD=tiger;Port=5432;");
        s.csvFileName = QStringLiteral("/tmp/売上.csv");
        s.sheet = QStringLiteral(" 2 ");
        s.columnPosition = 3;
        s.maxRecords = 500;
        s.excelCommand = QStringLiteral(" libreoffice --calc ");
        // Passing true, false makes s.showStatement true and s.writeHeader false afterwards, and
        // the file gets ON and OFF to match.
        writeSettingsAtExit(SettingsFile(m_ini), s, true, false);
        QVERIFY(s.showStatement);
        QVERIFY(!s.writeHeader);

        // The write puts 外部連携 before 環境設定 and trims the blanks around the sheet and the command.
        // It drops PWD from the ODBC string, leaves Ｅｘｃｅｌファイル empty and writes 最大件数 with a leading
        // blank.
        const QString expected = QStringLiteral(
            "[外部連携]\r\nＥｘｃｅｌ連携=%1/sheetconv\r\nＥｘｃｅｌファイル=\r\nシート番号=2\r\nカラム位置=3\r\n行位置=1\r\n"
            "最大レコード数=500\r\nクリア有無=0\r\nＥｘｃｅｌ=libreoffice --calc\r\n"
            "[環境設定]\r\nデータソース名=売上DB\r\nＯＤＢＣ文字列=DSN=売上DB;UID=scott;Port=5432;\r\nＣＳＶファイル=/tmp/売上.csv\r\n"
            "作業フォルダ=%1/\r\n最大件数= 0\r\nＳＱＬ表示=ON\r\nヘッダー表示=OFF\r\n").arg(m_program);
        QCOMPARE(iniText(), expected);
        // The password from the connection string must never reach the file.
        QVERIFY(!iniText().contains(QStringLiteral("tiger")));
    }

    // The login timeout is the user's to put in the file: the close leaves
    // the key as it stands, and never adds it.
    void loginTimeoutIsNeverWritten()
    {
        writeIni(QStringLiteral("[環境設定]\r\nログインタイムアウト=7\r\n"));
        ScriptedPrompts prompts;
        Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        QCOMPARE(s.loginTimeout, 7);
        // Changing the field to 0 must not change the file: the key keeps its 7 and appears only
        // once.
        s.loginTimeout = 0;
        writeSettingsAtExit(SettingsFile(m_ini), s, false, false);
        QCOMPARE(SettingsFile(m_ini).ReadSetting(QStringLiteral("環境設定"), QStringLiteral("ログインタイムアウト")), QStringLiteral("7"));
        QCOMPARE(iniText().count(QStringLiteral("ログインタイムアウト")), 1);
    }

    // The formula guard is the user's key as well: never added, never changed.
    void formulaGuardIsNeverWritten()
    {
        writeIni(QStringLiteral("[環境設定]\r\n数式ガード=1\r\n"));
        ScriptedPrompts prompts;
        Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        QVERIFY(s.formulaGuard);
        s.formulaGuard = false;
        writeSettingsAtExit(SettingsFile(m_ini), s, false, false);
        QCOMPARE(iniText().count(QStringLiteral("数式ガード=1")), 1);
        // Emptying the file shows that the key is not added either: a guard set to true in memory
        // is never written.
        writeIni(QString());
        Settings fresh = readSettings(SettingsFile(m_ini), m_program, prompts);
        fresh.formulaGuard = true;
        writeSettingsAtExit(SettingsFile(m_ini), fresh, false, false);
        QVERIFY(!iniText().contains(QStringLiteral("数式ガード")));
    }

    // What the close writes comes back at the next start, whole: paths past
    // the old 254-byte limit, and texts CP932 cannot hold (then in UTF-8).
    void writtenSettingsReadBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        // 売上データ/ is six characters, about 11 CP932 bytes, so 30 repeats make roughly 330 bytes,
        // past 254, while the path still fits CP932 and needs no BOM.
        QTest::newRow("path over 254 bytes") << QStringLiteral("/data/") + QStringLiteral("売上データ/").repeated(30) + QStringLiteral("月次.csv")
                                             << QStringLiteral("売上DB") << false;
        // These rows hold characters that CP932 cannot encode, so the file must be written as
        // UTF-8 with a BOM.
        QTest::newRow("é, Hangul and emoji") << QStringLiteral("/home/josé/데이터/\U0001F4C8.csv") << QStringLiteral("매출 \U0001F600")
                                             << true;
        QTest::newRow("long path outside CP932") << QStringLiteral("/home/josé/") + QStringLiteral("데이터/").repeated(40) + QStringLiteral("a.csv")
                                                 << QStringLiteral("DB") << true;
    }
    void writtenSettingsReadBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        makeConverter("x");
        writeIni(QStringLiteral("[環境設定]\r\nＳＱＬ表示=ON\r\n"));
        ScriptedPrompts prompts;
        Settings s = readSettings(SettingsFile(m_ini), m_program, prompts);
        s.dataSourceName = text;
        s.csvFileName = path;
        // The work folder is the path up to and including its last slash.
        s.workFolder = path.left(path.lastIndexOf(u'/') + 1);
        s.excelFileName = path + QStringLiteral(".xlsx");
        s.sheet = text;
        // Both flags are true here, which is why the read-back at the end expects showStatement
        // and writeHeader both on.
        writeSettingsAtExit(SettingsFile(m_ini), s, true, true);

        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A BOM is present exactly when some value needs UTF-8; otherwise the bytes stay CP932.
        QCOMPARE(f.readAll().startsWith(codec::kUtf8Bom), utf8);
        const Settings again = readSettings(SettingsFile(m_ini), m_program, prompts);
        QCOMPARE(again.dataSourceName, text);
        QCOMPARE(again.csvFileName, path);
        QCOMPARE(again.workFolder, s.workFolder);
        QCOMPARE(again.excelFileName, s.excelFileName);
        QCOMPARE(again.sheet, text);
        QVERIFY(again.showStatement && again.writeHeader);
        QVERIFY(prompts.messages.isEmpty());
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        // leadingNumber skips leading blanks, takes a sign and an exponent when digits follow it
        // ("1e3x" gives 1000, "5e" gives 5), and gives 0 when no ASCII digit starts the text.
        QTest::newRow("plain") << QStringLiteral("42") << qint64(42);
        QTest::newRow("negative") << QStringLiteral(" -7") << qint64(-7);
        QTest::newRow("exponent") << QStringLiteral("1e3x") << qint64(1000);
        QTest::newRow("dangling exponent") << QStringLiteral("5e") << qint64(5);
        QTest::newRow("sign only") << QStringLiteral("-") << qint64(0);
        QTest::newRow("full-width digits are not digits") << QStringLiteral("３") << qint64(0);
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // The bounds are the qint16 range used for the sheet positions.
        QCOMPARE(settings_file::leadingNumber(text, -32768, 32767), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
