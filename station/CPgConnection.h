// A station's connection to its PostgreSQL server (libpq): made from a connection string
// (postgresql://... or keyword=value; the password from ~/.pgpass, PGPASSFILE or
// PGPASSWORD), statements with their parameters as text, transactions. Every failure
// leaves a German reason naming the server and the cause in Error(), and Away() says
// whether the server did not answer (it may answer again) or refused.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "station/CPgResult.h"

typedef struct pg_conn PGconn;

class CPgConnection {
public:
    // A statement's parameters; std::nullopt is NULL.
    using Params = std::vector<std::optional<std::string>>;
    struct Statement {
        std::string strSql;
        Params params;
    };

    explicit CPgConnection(const std::string& strConnInfo);
    ~CPgConnection();
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    // Connects (anew). The server's name for the messages ("host:port/database") is known
    // from the first attempt on, also when it fails.
    bool Connect();
    // Whether the connection still stands, as far as the server told (a server that
    // ended it); a connection made anew when not.
    bool Reconnect(bool& bAnew);

    const std::string& Where() const { return m_strWhere; }
    const std::string& Error() const { return m_strError; }
    bool Away() const { return m_bAway; }

    // Runs a statement; a failed one leaves its reason in Error().
    CPgResult Query(const std::string& strSql, const Params& params = {});
    bool Exec(const std::string& strSql, const Params& params = {});
    CPgResult Query(const Statement& statement) {
        return Query(statement.strSql, statement.params);
    }
    // Statements sent together and answered together (libpq's pipeline): one wait for the
    // server instead of one each; a failed one fails those after it. Their results in
    // *pResults, in their order.
    bool Pipeline(const std::vector<Statement>& statements, std::vector<CPgResult>* pResults);
    // body between BEGIN and COMMIT, rolled back when it returns FALSE.
    bool Transaction(const std::function<bool()>& body);
    // A query's rows one at a time, never all in memory together.
    bool Stream(const std::string& strSql, const Params& params,
                const std::function<void(const CPgResult&)>& onRow);

    // Sets the German reason of a failure that is not the server's.
    bool Fail(const std::string& strError);

    // Whether a connection string holds a password.
    static bool HoldsPassword(const std::string& strConnInfo);

private:
    bool ConnectFail();
    std::string ConnectCause();
    bool ServerFail(const std::string& strText);

    std::string m_strConnInfo;
    std::string m_strWhere;
    std::string m_strError;
    bool m_bAway = false;
    PGconn* m_conn = nullptr;
};
