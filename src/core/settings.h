#pragma once

#include "db/odbc_session.h"

#include <QString>

class Prompts;

// The general settings kept between runs in "torvelo.ini". Several fields are
// shared with the query design and the condition files.
struct Settings {
    QString dataSourceName;
    QString connectionString;
    QString csvFileName;
    bool showStatement = false;
    qint32 exportRowLimit = 0;
    bool writeHeader = false;
    QString workFolder;     // ends with "/" after start-up
    QString converterPath;  // empty: the converter is disabled
    QString excelFileName;
    QString excelCommand;
    QString sheet;
    qint16 columnPosition = 0;
    qint16 rowPosition = 0;
    qint32 maxRecords = 0;  // also the design's row limit
    qint16 clearToMax = 0;
    // Seconds a connect may take, 0: no limit. Read from the file only when
    // the user put the key there; never written.
    int loginTimeout = OdbcSession::kDefaultLoginTimeout;
    // Text values a spreadsheet would read as formulas get a leading "'".
    // Read from the file only ("1" is on); never written.
    bool formulaGuard = false;

    static constexpr int kLongestLoginTimeout = 86400;
};

class SettingsFile;

namespace settings_file {

// The converter program that is looked for beside the executable.
inline const QString kConverterFileName = QStringLiteral("sheetconv");

// Reads every key, in the file's traditional order, with its default, then
// checks the converter program: a converter named by the file but missing is
// reported once and disabled; the default converter, when present, is written
// back at once.
Settings readSettings(const SettingsFile &file, const QString &programFolder, Prompts &prompts);

// What the close button's "Yes" writes. The two flags come from the designer's
// check boxes and are stored into the settings as well.
void writeSettingsAtExit(const SettingsFile &file, Settings &settings, bool showStatementChecked,
                         bool writeHeaderChecked);

// The decimal number at the start of a text (blanks ignored), rounded half to
// even; 0 when there is none or when it lies outside [min, max].
qint64 leadingNumber(const QString &text, qint64 min, qint64 max);

} // namespace settings_file
