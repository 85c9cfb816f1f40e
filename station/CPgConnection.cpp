#include "station/CPgConnection.h"

#include <libpq-fe.h>

namespace {

// libpq's and the server's text on one line: their line ends and indents, and the
// double blanks after "FATAL:", as single blanks.
std::string OneLine(const std::string& strText) {
    std::string strLine;
    for (const char c : strText) {
        const bool bBlank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!bBlank)
            strLine += c;
        else if (!strLine.empty() && strLine.back() != ' ')
            strLine += ' ';
    }
    while (!strLine.empty() && strLine.back() == ' ')
        strLine.pop_back();
    return strLine;
}

std::string Value(const char* psz) {
    return psz ? psz : "";
}

std::vector<const char*> Values(const CPgConnection::Params& params) {
    std::vector<const char*> values;
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    return values;
}

} // namespace

CPgConnection::CPgConnection(const std::string& strConnInfo)
    : m_strConnInfo(strConnInfo), m_strWhere(strConnInfo) {}

CPgConnection::~CPgConnection() {
    PQfinish(m_conn);
}

bool CPgConnection::HoldsPassword(const std::string& strConnInfo) {
    PQconninfoOption* options = PQconninfoParse(strConnInfo.c_str(), nullptr);
    bool bHolds = false;
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val && *option->val)
            bHolds = true;
    }
    PQconninfoFree(options);
    return bHolds;
}

// The caller's values come after ours and win: a connection string of its own may set
// every one of them. A connection that stops answering is given up after 10 s instead
// of the system's many minutes.
bool CPgConnection::Connect() {
    const char* const keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name",
                                    "dbname", nullptr};
    const char* const values[] = {"10", "10000", "korvanto-cli", m_strConnInfo.c_str(), nullptr};
    PQfinish(m_conn);
    m_conn = PQconnectdbParams(keywords, values, 1);
    m_strWhere = Value(PQhost(m_conn)) + ":" + Value(PQport(m_conn)) + "/" + Value(PQdb(m_conn));
    if (PQstatus(m_conn) != CONNECTION_OK)
        return ConnectFail();
    // The server's notices and libpq's own reports go nowhere: what matters comes with
    // the failures, in German.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    m_bAway = false;
    m_strError.clear();
    return true;
}

bool CPgConnection::Reconnect(bool& bAnew) {
    bAnew = false;
    PQconsumeInput(m_conn);
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    bAnew = true;
    return Connect();
}

// The cause in German, then libpq's own text (itself German in a German locale).
bool CPgConnection::ConnectFail() {
    const std::string strCause = ConnectCause();
    return Fail("Der PostgreSQL-Server „" + m_strWhere + "“ " + strCause +
                " (PostgreSQL: " + OneLine(PQerrorMessage(m_conn)) + ").");
}

// Whether the server was reached at all (PQping) tells an unreachable server from one
// that refused; the server's own text says what it refused.
std::string CPgConnection::ConnectCause() {
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"10", m_strConnInfo.c_str(), nullptr};
    const PGPing ping = PQpingParams(keywords, values, 1);
    m_bAway = ping == PQPING_NO_RESPONSE || ping == PQPING_REJECT;
    if (ping == PQPING_NO_RESPONSE)
        return "ist nicht erreichbar";
    if (ping == PQPING_REJECT)
        return "nimmt gerade keine Verbindungen an";
    if (PQconnectionNeedsPassword(m_conn))
        return "verlangt ein Passwort, und keines ist hinterlegt (~/.pgpass, PGPASSFILE oder "
               "PGPASSWORD)";
    if (PQconnectionUsedPassword(m_conn))
        return "hat die Anmeldung abgelehnt";
    return "hat die Verbindung abgelehnt";
}

bool CPgConnection::Fail(const std::string& strError) {
    m_strError = strError;
    return false;
}

// A statement that failed: a connection that broke means the server is away (it may
// answer again), anything else is the server's refusal.
bool CPgConnection::ServerFail(const std::string& strText) {
    m_bAway = PQstatus(m_conn) != CONNECTION_OK;
    return Fail("Der PostgreSQL-Server „" + m_strWhere + "“ " +
                (m_bAway ? "antwortet nicht mehr" : "hat abgelehnt") +
                " (PostgreSQL: " + OneLine(strText) + ").");
}

CPgResult CPgConnection::Query(const std::string& strSql, const Params& params) {
    const std::vector<const char*> values = Values(params);
    CPgResult result(PQexecParams(m_conn, strSql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0));
    if (!result.Ok())
        ServerFail(result.Message().empty() ? PQerrorMessage(m_conn) : result.Message());
    return result;
}

bool CPgConnection::Exec(const std::string& strSql, const Params& params) {
    return Query(strSql, params).Ok();
}

bool CPgConnection::Pipeline(const std::vector<Statement>& statements,
                             std::vector<CPgResult>* pResults) {
    pResults->clear();
    bool bSent = PQenterPipelineMode(m_conn) == 1;
    for (const Statement& statement : statements) {
        const std::vector<const char*> values = Values(statement.params);
        bSent = bSent &&
                PQsendQueryParams(m_conn, statement.strSql.c_str(), static_cast<int>(values.size()),
                                  nullptr, values.data(), nullptr, nullptr, 0) == 1;
    }
    bSent = bSent && PQpipelineSync(m_conn) == 1;
    std::string strFailure = bSent ? "" : PQerrorMessage(m_conn);
    // Each statement's result, then the end of its results; the sync's result last.
    for (size_t n = 0; bSent && n < statements.size(); ++n) {
        pResults->emplace_back(PQgetResult(m_conn));
        while (PGresult* res = PQgetResult(m_conn))
            PQclear(res);
        const std::string strMessage = pResults->back().Message();
        if (!pResults->back().Ok() && strFailure.empty())
            strFailure = strMessage.empty() ? PQerrorMessage(m_conn) : strMessage;
    }
    while (PGresult* res = bSent ? PQgetResult(m_conn) : nullptr) {
        const bool bSync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
        PQclear(res);
        if (bSync)
            break;
    }
    PQexitPipelineMode(m_conn);
    return strFailure.empty() || ServerFail(strFailure);
}

bool CPgConnection::Transaction(const std::function<bool()>& body) {
    if (!Exec("BEGIN"))
        return false;
    if (!body()) {
        const std::string strError = m_strError;
        if (!m_bAway)
            Exec("ROLLBACK");
        m_strError = strError;
        return false;
    }
    return Exec("COMMIT");
}

bool CPgConnection::Stream(const std::string& strSql, const Params& params,
                           const std::function<void(const CPgResult&)>& onRow) {
    const std::vector<const char*> values = Values(params);
    if (!PQsendQueryParams(m_conn, strSql.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(m_conn))
        return ServerFail(PQerrorMessage(m_conn));
    std::string strFailure;
    while (PGresult* res = PQgetResult(m_conn)) {
        CPgResult row(res);
        if (row.SingleRow())
            onRow(row);
        else if (!row.Ok())
            strFailure = row.Message();
    }
    return strFailure.empty() || ServerFail(strFailure);
}
