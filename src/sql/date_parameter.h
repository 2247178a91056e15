#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// "%%TODAY%%" and "%%TODAY±nD|M|Y%%" in condition values stand for a date
// relative to the day the statement is built.

// Replaces the first date parameter of the value by its date (yyyy/MM/dd).
// A malformed parameter, or a date outside the years 100 to 9999, leaves the
// value as it was.
void ExpandDateParameter(QString &value, const QDate &today);
void ExpandDateParameter(QString &value);

// The units of the value dialog's unit list, in list order.
const QStringList &dateUnitEntries();

// The parameter text that the value dialog previews for a number text and a
// unit index (-1: no unit selected).
QString dateParameterPreview(const QString &numberText, int unitIndex);
