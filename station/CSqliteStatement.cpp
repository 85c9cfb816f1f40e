/*
 * Wraps one prepared SQLite statement: binding parameters, stepping rows and reading columns, with
 * failures reported through an optional callback. Binds return the object so they chain, and Reset
 * lets the statement run again.
 */
#include "station/CSqliteStatement.h"

#include <sqlite3.h>

CSqliteStatement::CSqliteStatement(sqlite3* db, const char* pszSql, std::function<void()> onFailure)
    : m_onFailure(std::move(onFailure)) {
    // The callback runs while the connection still holds the prepare error.
    if (sqlite3_prepare_v2(db, pszSql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        if (m_onFailure)
            m_onFailure();
        m_stmt = nullptr;
    }
}

CSqliteStatement::~CSqliteStatement() {
    sqlite3_finalize(m_stmt);
}

CSqliteStatement& CSqliteStatement::Bind(int n, int64_t nValue) {
    sqlite3_bind_int64(m_stmt, n, nValue);
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int n, const std::string& strValue) {
    sqlite3_bind_text(m_stmt, n, strValue.c_str(), static_cast<int>(strValue.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

CSqliteStatement& CSqliteStatement::BindNull(int n) {
    sqlite3_bind_null(m_stmt, n);
    return *this;
}

int CSqliteStatement::Step() {
    // An unprepared statement yields SQLITE_ERROR without a second callback, since the constructor
    // already reported it.
    const int nStep = m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
    if (m_stmt && nStep != SQLITE_ROW && nStep != SQLITE_DONE && m_onFailure)
        m_onFailure();
    return nStep;
}

bool CSqliteStatement::Done() {
    return Step() == SQLITE_DONE;
}

void CSqliteStatement::Reset() {
    // Bindings survive a reset; a later Bind replaces one.
    sqlite3_reset(m_stmt);
}

bool CSqliteStatement::Null(int n) const {
    return sqlite3_column_type(m_stmt, n) == SQLITE_NULL;
}

int64_t CSqliteStatement::Int(int n) const {
    return sqlite3_column_int64(m_stmt, n);
}

std::string CSqliteStatement::Text(int n) const {
    const unsigned char* psz = sqlite3_column_text(m_stmt, n);
    return psz ? reinterpret_cast<const char*>(psz) : "";
}

CChipRecord CSqliteStatement::Record() const {
    CChipRecord record;
    record.nId = Int(0);
    record.strTime = Text(1);
    record.strStation = Text(2);
    record.strPort = Text(3);
    record.strPortId = Text(4);
    record.strImage = Text(5);
    record.strImageSha256 = Text(6);
    // A NULL serial leaves the record's serial empty rather than 0.
    if (!Null(7))
        record.serial = uint64_t(Int(7));
    record.strBoard = Text(8);
    record.nDurationMs = Int(9);
    record.strStatus = Text(10);
    return record;
}
