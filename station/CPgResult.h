// A statement's result from a PostgreSQL server (libpq's PGresult), cleared with its
// object; values as text, numbers read from it.
#pragma once

#include <cstdint>
#include <string>

typedef struct pg_result PGresult;

class CPgResult {
public:
    explicit CPgResult(PGresult* res = nullptr) : m_res(res) {}
    ~CPgResult();
    CPgResult(CPgResult&& other) noexcept : m_res(other.m_res) { other.m_res = nullptr; }
    CPgResult& operator=(CPgResult&& other) noexcept;
    CPgResult(const CPgResult&) = delete;
    CPgResult& operator=(const CPgResult&) = delete;

    // Whether the statement ran (with or without rows).
    bool Ok() const;
    // One row of a result taken row by row.
    bool SingleRow() const;
    int Rows() const;
    bool Null(int nRow, int nCol) const;
    std::string Text(int nRow, int nCol) const;
    int64_t Int(int nRow, int nCol) const;
    // The server's message, and its condition's SQLSTATE ("42P01"; empty without one).
    std::string Message() const;
    std::string State() const;

private:
    PGresult* m_res;
};
