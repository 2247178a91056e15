#pragma once

#include <QString>

// Small text operations shared by several windows and modules.

// The text in front of its first NUL, or the whole text when it has none.
QString CutAtNul(const QString &text);

// Bytes the text takes in CP932 (unmappable characters count as one "?").
qint16 AnsiByteLength(const QString &text);

// Number boxes take digits, Backspace and Tab; any other key code becomes 0.
void DigitKeyFilter(int &keyCode);
