#include "db/odbc_handle.h"

#include <sql.h>

void **OdbcHandle::out()
{
    reset();
    return &m_handle;
}

void OdbcHandle::reset()
{
    if (!m_handle)
        return;
    switch (m_kind) {
    case Kind::Environment:
        SQLFreeEnv(m_handle);
        break;
    case Kind::Connection:
        SQLFreeConnect(m_handle);
        break;
    case Kind::Statement:
        SQLFreeStmt(m_handle, SQL_DROP);
        break;
    }
    m_handle = nullptr;
}
