// What a station's record names of the machine and its processes: whether a process
// still runs, the user's data folder, the stable by-id name of an adapter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/ProcessApi.h"
#include "kernel/linux/PortId.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

namespace {

// This process and init run; a forked child runs while paused, and once killed and reaped by
// waitpid its pid no longer counts. 0 and an out-of-range pid never run.
TEST(ProcessApi, AProcessRunsUntilItHasEnded) {
    EXPECT_TRUE(ProcessRunning(GetCurrentProcessId()));
    EXPECT_TRUE(ProcessRunning(1)) << "init runs, whoever asks";
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(ProcessRunning(static_cast<DWORD>(child)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessRunning(static_cast<DWORD>(child)));
    EXPECT_FALSE(ProcessRunning(0));
    EXPECT_FALSE(ProcessRunning(0xFFFFFFF0u));
}

TEST(ProcessApi, TheComputerNameIsTheHostName) {
    std::ifstream file("/proc/sys/kernel/hostname");
    std::string strHost;
    std::getline(file, strHost);
    // The computer name must equal the first line of the kernel's host name.
    EXPECT_EQ(ComputerName(), strHost);
}

TEST(ProcessApi, TheUserDataFolderFollowsTheBaseDirectorySpecification) {
    const struct {
        const char* pszXdg; // nullptr: unset
        const char* pszHome;
        const char* pszFolder;
    } cases[] = {
        {"/srv/daten", "/home/anna", "/srv/daten"},
        {nullptr, "/home/anna", "/home/anna/.local/share"},
        {"", "/home/anna", "/home/anna/.local/share"},
        {"relativ/daten", "/home/anna", "/home/anna/.local/share"},
        {nullptr, nullptr, ""},
    };
    // An absolute XDG_DATA_HOME is taken as it is; an unset, empty or relative one falls back to
    // HOME/.local/share, and without HOME as well the folder is empty.
    for (const auto& c : cases) {
        c.pszXdg ? setenv("XDG_DATA_HOME", c.pszXdg, 1) : unsetenv("XDG_DATA_HOME");
        c.pszHome ? setenv("HOME", c.pszHome, 1) : unsetenv("HOME");
        EXPECT_EQ(UserDataFolder(), c.pszFolder) << (c.pszXdg ? c.pszXdg : "(unset)");
    }
}

TEST(ProcessApi, AnAdapterIsFoundUnderItsByIdLink) {
    TempDir dir;
    Pty adapter, other;
    const std::string strById = dir.Path("by-id");
    ASSERT_EQ(mkdir(strById.c_str(), 0700), 0);
    const std::string strLink = strById + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ASSERT_EQ(symlink("/dev/null", (strById + "/usb-Null-if00").c_str()), 0);
    ASSERT_EQ(symlink(adapter.Path().c_str(), strLink.c_str()), 0);
    // Only the link that leads to the adapter's path is found; a path that is itself a link in the
    // folder is returned as it is.
    EXPECT_EQ(KernelPortIdName(adapter.Path(), strById), strLink);
    EXPECT_EQ(KernelPortIdName(strLink, strById), strLink) << "a by-id name is its own";
    EXPECT_EQ(KernelPortIdName(other.Path(), strById), "") << "a port without a link";
    // A missing path or a missing by-id folder both give an empty name.
    EXPECT_EQ(KernelPortIdName(dir.Path("fehlt"), strById), "");
    EXPECT_EQ(KernelPortIdName(adapter.Path(), dir.Path("fehlt")), "") << "no adapter plugged in";
}

} // namespace
