// The test's own server: it comes up from a temporary folder with blanks and umlauts in
// its path and from one its user cannot enter, takes a password role, and is gone with
// its folder when the object goes.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/station-pg/PgServer.h"
#include "tests/support/TempDir.h"

namespace {

struct TmpCase {
    const char* name;
    const char* folder; // the test's temporary folder, inside a folder of its own
    mode_t mode;
    bool bInside; // whether the server's folder can lie inside it
};

void PrintTo(const TmpCase& c, std::ostream* os) {
    *os << c.folder;
}

class PgServerTmp : public ::testing::TestWithParam<TmpCase> {};

TEST_P(PgServerTmp, ComesUpAnswersAndLeavesNothing) {
    TempDir outer;
    const std::string tmp = outer.Path(GetParam().folder);
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    ASSERT_EQ(chmod(outer.Path().c_str(), GetParam().mode), 0);
    ASSERT_EQ(chmod(tmp.c_str(), 0777), 0);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string socketDir;
    pid_t pid = -1;
    {
        PgServer server;
        old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
        ASSERT_TRUE(server.Ok()) << server.Why();
        ASSERT_TRUE(server.Start()) << server.Why();
        socketDir = server.SocketDir();
        EXPECT_EQ(socketDir.rfind(tmp + "/", 0) == 0, GetParam().bInside) << socketDir;
        EXPECT_EQ(server.Sql("SELECT 6 * 7"), std::vector<std::string>{"42"}) << server.Why();
        ASSERT_TRUE(server.AddRole("station", "geheim")) << server.Why();
        ASSERT_TRUE(server.AddDatabase("werk", "station")) << server.Why();
        EXPECT_EQ(server.Sql("SELECT current_database()", "werk"),
                  std::vector<std::string>{"werk"});
        server.Stop();
        EXPECT_FALSE(server.Running());
        std::string error;
        EXPECT_TRUE(server.Sql("SELECT 1", "postgres", &error).empty());
        EXPECT_NE(error, "");
        ASSERT_TRUE(server.Start()) << server.Why();
        EXPECT_EQ(server.Sql("SELECT 1"), std::vector<std::string>{"1"});
        pid = server.Pid();
    }
    EXPECT_NE(kill(pid, 0), 0) << "the server is still running";
    EXPECT_FALSE(std::filesystem::exists(socketDir)) << socketDir;
}

INSTANTIATE_TEST_SUITE_P(Folders, PgServerTmp,
                         ::testing::Values(TmpCase{"BlanksAndUmlauts", "Prüf ordner", 0755, true},
                                           TmpCase{"InAClosedHome", "Übung", 0700, false}),
                         [](const ::testing::TestParamInfo<TmpCase>& info) {
                             return info.param.name;
                         });

} // namespace
