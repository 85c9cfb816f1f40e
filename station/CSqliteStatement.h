// A prepared statement on a SQLite connection, finalised with its object. A failure to
// prepare it or to step it is handed to onFailure, while the connection still holds its
// code and text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "station/CChipRecord.h"

struct sqlite3;
struct sqlite3_stmt;

class CSqliteStatement {
public:
    CSqliteStatement(sqlite3* db, const char* pszSql, std::function<void()> onFailure = {});
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    CSqliteStatement& Bind(int n, int64_t nValue);
    CSqliteStatement& Bind(int n, const std::string& strValue);
    CSqliteStatement& BindNull(int n);
    // SQLITE_ROW, SQLITE_DONE or the failure's code.
    int Step();
    bool Done();
    // For the next binding of the same statement.
    void Reset();
    bool Null(int n) const;
    int64_t Int(int n) const;
    std::string Text(int n) const;
    // A chip's record from the row's columns in the records' order: id, time, station,
    // port, port_id, image, image_sha256, serial, board, duration_ms, status (the jobs
    // are not among them).
    CChipRecord Record() const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::function<void()> m_onFailure;
};
