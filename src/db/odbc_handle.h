#pragma once

#include <utility>

// One owning type for every ODBC handle. <sql.h> stays out of this header so
// that the rest of the program never sees the C interface.
class OdbcHandle {
public:
    enum class Kind { Environment, Connection, Statement };

    explicit OdbcHandle(Kind kind) : m_kind(kind) {}
    ~OdbcHandle() { reset(); }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;
    OdbcHandle(OdbcHandle &&other) noexcept : m_kind(other.m_kind), m_handle(std::exchange(other.m_handle, nullptr)) {}
    OdbcHandle &operator=(OdbcHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_kind = other.m_kind;
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }

    void *get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Allocates a handle of this kind on the parent (none for an environment);
    // frees the old one first. Returns the driver manager's code.
    short allocate(void *parent);

    // Frees the handle with SQLFreeHandle; the result is not looked at.
    void reset();

    // Forgets the handle without freeing it: a driver that must not be
    // called again, or a handle the driver manager has freed itself.
    void abandon() { m_handle = nullptr; }

    // Exchanges the handles of two owners of the same kind.
    void swap(OdbcHandle &other) { std::swap(m_handle, other.m_handle); }

private:
    Kind m_kind;
    void *m_handle = nullptr;
};
