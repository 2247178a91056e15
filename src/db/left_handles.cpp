#include "db/left_handles.h"

#include <sql.h>

#include <mutex>

namespace {

std::mutex g_mutex;
int g_pending = 0; // under g_mutex

} // namespace

LeftHandles::LeftHandles(void *connection, QList<void *> statements, int users)
    : m_connection(connection), m_statements(std::move(statements)), m_users(users)
{
}

std::shared_ptr<LeftHandles> LeftHandles::take(void *connection, QList<void *> statements, int users)
{
    statements.removeAll(nullptr);
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        ++g_pending;
    }
    auto left = std::make_shared<LeftHandles>(connection, std::move(statements), users);
    if (users <= 0) {
        ++left->m_users;
        left->leave();
    }
    return left;
}

void LeftHandles::leave()
{
    if (--m_users != 0)
        return;
    // A statement first: the driver manager refuses to free a connection
    // whose statements still run, and a disconnect frees them anyway.
    for (void *statement : std::as_const(m_statements))
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (m_connection) {
        SQLDisconnect(m_connection);
        SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    --g_pending;
}

bool LeftHandles::anyPending()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_pending > 0;
}
