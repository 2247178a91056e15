#pragma once

#include <QString>

struct Settings;

// What a scheduled run needs besides the CSV file: the conversion that the
// design stores (workbook, sheet, row, column, maximum, clear), through the
// same converter and the same command line as the designer's conversion.
// The converter is the sheetconv beside torvel-batch. Returns the
// converter's own message on failure, empty on success. An interrupt while it
// runs stops the converter and waits for it (the workbook stays as it was):
// `interrupted` then.
QString runStoredConversion(const Settings &settings, const QString &csvFile, bool &interrupted);
