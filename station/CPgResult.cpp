/*
 * Owns one libpq PGresult: moving hands it over, and destruction or move assignment clears the
 * held one. The accessors pass straight to libpq, and an empty object has status
 * PGRES_FATAL_ERROR, so Ok() is false.
 */
#include "station/CPgResult.h"

#include <cstdlib>
#include <libpq-fe.h>

CPgResult::~CPgResult() {
    PQclear(m_res);
}

// Skipping a self-move keeps the result from being cleared and then still held.
CPgResult& CPgResult::operator=(CPgResult&& other) noexcept {
    if (this != &other) {
        PQclear(m_res);
        m_res = other.m_res;
        other.m_res = nullptr;
    }
    return *this;
}

bool CPgResult::Ok() const {
    const ExecStatusType status = PQresultStatus(m_res);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool CPgResult::SingleRow() const {
    return PQresultStatus(m_res) == PGRES_SINGLE_TUPLE;
}

int CPgResult::Rows() const {
    return PQntuples(m_res);
}

bool CPgResult::Null(int nRow, int nCol) const {
    return PQgetisnull(m_res, nRow, nCol) != 0;
}

std::string CPgResult::Text(int nRow, int nCol) const {
    return PQgetvalue(m_res, nRow, nCol);
}

// libpq gives NULL fields as empty text, so they read as 0, as does non-numeric text.
int64_t CPgResult::Int(int nRow, int nCol) const {
    return std::strtoll(PQgetvalue(m_res, nRow, nCol), nullptr, 10);
}

std::string CPgResult::Message() const {
    return m_res ? PQresultErrorMessage(m_res) : "";
}

std::string CPgResult::State() const {
    const char* pszState = PQresultErrorField(m_res, PG_DIAG_SQLSTATE);
    return pszState ? pszState : "";
}
