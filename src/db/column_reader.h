#pragma once

#include <QByteArray>

// Reads one column of the current row as text (SQL_C_CHAR), whole: the value
// is fetched piece by piece until the driver has no more, and the bytes are
// joined before anyone decodes them, since a piece may end inside a UTF-8
// character.
class ColumnReader {
public:
    struct Value {
        short rc = 0;      // SQL_SUCCESS when the whole value was read, else the failing call's code
        bool isNull = false;
        QByteArray bytes;  // without the terminating NUL
    };

    Value read(void *statement, unsigned short column);

private:
    QByteArray m_buffer = QByteArray(4096, '\0');
};
