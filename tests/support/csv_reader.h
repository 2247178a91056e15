#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Reads CSV as RFC 4180 defines it, so tests can check that a file reads
// back as the values written. Lines end with CR LF; a quoted field may hold
// anything, with "" for one double quote.
QList<QStringList> readCsv(const QString &text);
