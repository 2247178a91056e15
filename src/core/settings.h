#pragma once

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
};
