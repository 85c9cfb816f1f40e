// A PostgreSQL server of the test's own: a database cluster made by initdb in a private
// folder, its server a child process of the test listening only on a socket in that
// folder (no TCP port, nothing the machine shares), stopped and removed with the object.
//
// Debian's server programs (/usr/lib/postgresql/VERSION/bin). initdb and postgres refuse
// to run as root: a test running as root runs them as the user postgres, in a folder that
// user can reach (a 0700 home in the way moves it to /tmp). The server gets SIGQUIT when
// the thread that started it ends, so a test that dies leaves no server behind.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TempDir;

class PgServer {
public:
    // Fast: the server never waits for the disk (a test's data need not outlive the
    // machine). Fsync: every commit on the disk, as a plant's server runs.
    enum class Durability { Fast, Fsync };

    // Makes the cluster (initdb); the server is not started yet. Ok() says whether
    // that worked, Why() why not.
    explicit PgServer(Durability eDurability = Durability::Fast);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool Ok() const { return m_why.empty(); }
    const std::string& Why() const { return m_why; }

    // Starts the server and waits until it takes connections; false (with Why()) when it
    // does not come up.
    bool Start();
    // Ends the server: a fast shutdown (connections cut, data saved), or an immediate
    // one that leaves the data to the server's recovery as after a crash.
    void Stop(bool bImmediate = false);
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // A libpq connection string (keyword=value) for this user on this database, over
    // the server's socket; no password in it.
    std::string ConnInfo(const std::string& user = "postgres",
                         const std::string& database = "postgres") const;
    // The folder of the server's socket, and its port number.
    const std::string& SocketDir() const { return m_socketDir; }
    int Port() const { return 5432; }

    // Runs statements as the superuser on database; the rows of the last one, each
    // row's columns joined by '|'. On an error: empty, with the server's message in
    // *pstrError (and in Why() when pstrError is null).
    std::vector<std::string> Sql(const std::string& sql, const std::string& database = "postgres",
                                 std::string* pstrError = nullptr);
    // A role that logs in with this password (checked by SCRAM, over the socket too),
    // and a database it owns.
    bool AddRole(const std::string& role, const std::string& password);
    bool AddDatabase(const std::string& database, const std::string& owner);

    // Starts the server with a role that logs in with this password and owns the
    // database, as a plant sets one up; false with Why().
    bool StartPlant(const std::string& role, const std::string& password,
                    const std::string& database);
    // A password file for the role at path, of mode 0600 as libpq demands; its path, or ""
    // when it could not be written.
    static std::string WritePassFile(const std::string& path, const std::string& role,
                                     const std::string& password);

    // What the server wrote to its log so far, for failure messages.
    std::string Log() const;

    // text as a libpq connection string's value: in single quotes, with \ and '
    // escaped.
    static std::string Quote(const std::string& text);

private:
    bool MakeCluster();
    bool RunAsServerUser(const std::vector<std::string>& argv);
    void StartChild(const std::vector<std::string>& argv);
    bool WaitUntilUp();

    std::unique_ptr<TempDir> m_dir;
    std::string m_socketDir, m_dataDir, m_logFile;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    pid_t m_pid = -1;
    Durability m_eDurability;
    std::string m_why;
};
