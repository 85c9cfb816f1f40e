#include "tests/station-pg/PgServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {

// Debian's server programs: /usr/lib/postgresql/VERSION/bin, the highest version there.
std::string ServerBin() {
    std::string strBin;
    int nBest = -1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string strName = entry.path().filename().string();
        const int nVersion = std::atoi(strName.c_str());
        if (nVersion > nBest && std::filesystem::exists(entry.path() / "bin" / "initdb")) {
            nBest = nVersion;
            strBin = (entry.path() / "bin").string() + "/";
        }
    }
    return strBin;
}

// Becomes uid/gid in a child process: the groups dropped first, while still allowed.
bool BecomeUser(uid_t uid, gid_t gid) {
    if (getuid() == uid)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

// Runs args as uid/gid, their output appended to log. With a parent given, the program
// gets SIGQUIT when the parent's thread that started it ends; the setting survives exec
// but not a change of user, so it is made after that.
[[noreturn]] void ExecAs(uid_t uid, gid_t gid, const std::vector<std::string>& args,
                         const std::string& log, pid_t parent = -1) {
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0)
        _exit(125);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (!BecomeUser(uid, gid))
        _exit(126);
    if (parent > 0 && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent))
        _exit(124);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Whether uid can enter folder (every folder above it searchable for that user).
bool CanEnter(uid_t uid, gid_t gid, const std::string& folder) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(BecomeUser(uid, gid) && access(folder.c_str(), X_OK) == 0 ? 0 : 1);
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The folder to make the server's folder in: the test's temporary folder when the
// server's user can reach it and a socket's path there stays within the 107 bytes a
// socket's name may have; else /tmp.
std::string ParentFor(uid_t uid, gid_t gid) {
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const bool bUsable = tmp.size() < 60 && tmp.find_first_of("\",") == std::string::npos;
    return bUsable && CanEnter(uid, gid, tmp) ? tmp : "/tmp";
}

} // namespace

PgServer::PgServer(Durability eDurability) : m_eDurability(eDurability) {
    m_uid = getuid();
    m_gid = getgid();
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (pw == nullptr) {
            m_why = "no user postgres (package postgresql)";
            return;
        }
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
    }
    m_dir = std::make_unique<TempDir>(ParentFor(m_uid, m_gid));
    if (m_dir->Path().empty() || chown(m_dir->Path().c_str(), m_uid, m_gid) != 0) {
        m_why = "no folder for the server: " + std::string(std::strerror(errno));
        return;
    }
    m_socketDir = m_dir->Path();
    m_dataDir = m_dir->Path("data");
    m_logFile = m_dir->Path("server.log");
    MakeCluster();
}

PgServer::~PgServer() {
    Stop(true);
}

bool PgServer::MakeCluster() {
    if (ServerBin().empty()) {
        m_why = "no PostgreSQL server programs in /usr/lib/postgresql (package postgresql)";
        return false;
    }
    if (!RunAsServerUser({ServerBin() + "initdb", "-D", m_dataDir, "-N", "-U", "postgres", "-E",
                          "UTF8", "--locale=C"})) {
        m_why = "initdb failed: " + Log();
        return false;
    }
    // The superuser (the test's own connections) without a password; every other role
    // with its password, on the socket and on the loopback address.
    const std::string hba = m_dataDir + "/pg_hba.conf";
    std::ofstream(hba) << "local all postgres trust\n"
                          "local all all scram-sha-256\n"
                          "host all all 127.0.0.1/32 scram-sha-256\n";
    if (chown(hba.c_str(), m_uid, m_gid) != 0) {
        m_why = "pg_hba.conf: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool PgServer::RunAsServerUser(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0)
        ExecAs(m_uid, m_gid, argv, m_logFile);
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool PgServer::Start() {
    if (!Ok() || Running())
        return Ok();
    // The server reads the socket's setting as a list split at commas (ParentFor keeps
    // them out of the path).
    StartChild({ServerBin() + "postgres", "-D", m_dataDir, "-p", std::to_string(Port()), "-c",
                "unix_socket_directories=" + m_socketDir, "-c", "listen_addresses=", "-c",
                m_eDurability == Durability::Fast ? "fsync=off" : "fsync=on", "-c",
                "max_connections=120"});
    if (!WaitUntilUp()) {
        m_why = "the server did not come up: " + Log();
        Stop(true);
        return false;
    }
    return true;
}

void PgServer::StartChild(const std::vector<std::string>& argv) {
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0)
        ExecAs(m_uid, m_gid, argv, m_logFile, parent);
}

bool PgServer::WaitUntilUp() {
    const std::string info = ConnInfo();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PQping(info.c_str()) == PQPING_OK)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PgServer::Stop(bool bImmediate) {
    if (m_pid <= 0)
        return;
    kill(m_pid, bImmediate ? SIGQUIT : SIGINT);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string PgServer::Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string PgServer::ConnInfo(const std::string& user, const std::string& database) const {
    return "host=" + Quote(m_socketDir) + " port=" + std::to_string(Port()) +
           " dbname=" + Quote(database) + " user=" + Quote(user) + " connect_timeout=10";
}

std::vector<std::string> PgServer::Sql(const std::string& sql, const std::string& database,
                                       std::string* pstrError) {
    std::vector<std::string> rows;
    std::string error;
    PGconn* conn = PQconnectdb(ConnInfo("postgres", database).c_str());
    PGresult* res = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.c_str()) : nullptr;
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(res); ++r) {
            std::string row;
            for (int c = 0; c < PQnfields(res); ++c)
                row += (c ? "|" : "") + std::string(PQgetvalue(res, r, c));
            rows.push_back(row);
        }
    } else if (status != PGRES_COMMAND_OK) {
        error = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    }
    PQclear(res);
    PQfinish(conn);
    if (!error.empty())
        (pstrError ? *pstrError : m_why) = error;
    return rows;
}

bool PgServer::AddRole(const std::string& role, const std::string& password) {
    std::string error;
    Sql("CREATE ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "'", "postgres", &error);
    return error.empty() || (m_why = error).empty();
}

bool PgServer::AddDatabase(const std::string& database, const std::string& owner) {
    std::string error;
    Sql("CREATE DATABASE \"" + database + "\" OWNER \"" + owner + "\"", "postgres", &error);
    return error.empty() || (m_why = error).empty();
}

bool PgServer::StartPlant(const std::string& role, const std::string& password,
                          const std::string& database) {
    return Start() && AddRole(role, password) && AddDatabase(database, role);
}

std::string PgServer::WritePassFile(const std::string& path, const std::string& role,
                                    const std::string& password) {
    std::ofstream(path) << "*:*:*:" << role << ":" << password << "\n";
    return chmod(path.c_str(), 0600) == 0 ? path : "";
}

std::string PgServer::Log() const {
    std::ifstream in(m_logFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
