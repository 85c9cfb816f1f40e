// Image files: open, size, byte-by-byte reads, and what is no regular file.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

#include "KernelTestSupport.h"
#include "kernel/Kernel.h"

namespace {

// OpenImage opens an existing file for reading and lets others read and write it.
HANDLE OpenImage(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

class ImageFile : public ::testing::Test {
protected:
    TempDir m_dir;
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
};

// The file holds every byte value once. After 256 single-byte reads, the next read succeeds with a
// count of 0, which marks the end of the file.
TEST_F(ImageFile, ReadsEveryByteOneAtATimeThenEndsWithZeroRead) {
    const std::vector<unsigned char> all = ktest::AllByteValues();
    const std::string path = m_dir.WriteText("all.bin", std::string(all.begin(), all.end()));
    HANDLE h = OpenImage(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // high starts nonzero so the check proves GetFileSize writes 0 into it; passing nullptr
    // instead gives the same low part.
    DWORD high = 0xDEAD;
    EXPECT_EQ(GetFileSize(h, &high), 256u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 256u);
    std::vector<unsigned char> got;
    for (int i = 0; i < 256; ++i) {
        BYTE b = 0;
        DWORD n = 0;
        ASSERT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
        ASSERT_EQ(n, 1u);
        got.push_back(b);
    }
    EXPECT_EQ(got, all);
    BYTE b = 0x55;
    DWORD n = 7;
    EXPECT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(ImageFile, EmptyFileHasSizeZero) {
    HANDLE h = OpenImage(m_dir.WriteText("empty.bin", ""));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(ImageFile, SizeAbove4GiBGivesLowPartAndHighPart) {
    const std::string path = m_dir.WriteText("big.bin", "");
    ASSERT_EQ(::truncate(path.c_str(), 0x140000007LL), 0); // sparse: 5 GiB + 7
    HANDLE h = OpenImage(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    // 0x140000007 splits into a high part of 1 and a low part of 0x40000007; the low part is
    // returned and the high part goes through the pointer.
    EXPECT_EQ(GetFileSize(h, &high), 0x40000007u);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(GetFileSize(h, nullptr), 0x40000007u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(ImageFile, OpenedTwiceForReading) {
    const std::string path = m_dir.WriteText("f.bin", "ab");
    HANDLE a = OpenImage(path);
    HANDLE b = OpenImage(path);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Two opens of the same file give two separate handles, and each one closes.
    EXPECT_NE(a, b);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
}

TEST_F(ImageFile, OpenForReadingCannotBeWritten) {
    HANDLE h = OpenImage(m_dir.WriteText("f.bin", "ab"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const BYTE b = 1;
    DWORD n = 9;
    EXPECT_FALSE(WriteFile(h, &b, 1, &n, nullptr));
    // Writing through a handle opened for reading fails with EBADF, and the count is set to 0.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
}

// What names no regular file fails at once, before anything is read.
struct NoImageCase {
    const char* name;
    DWORD error;
};

// NoImage reuses ImageFile's temporary directory for the things it makes.
class NoImage : public ImageFile, public ::testing::WithParamInterface<NoImageCase> {
protected:
    // Makes the thing to open; returns its path.
    std::string Make(const std::string& kind) {
        // Each kind is made under its own name in the directory; "device" and "empty path" return
        // a fixed path instead.
        const std::string path = m_dir.Path(kind);
        if (kind == "directory")
            ::mkdir(path.c_str(), 0700);
        else if (kind == "fifo")
            ::mkfifo(path.c_str(), 0600);
        else if (kind == "socket")
            MakeSocket(path);
        else if (kind == "device")
            return "/dev/null";
        else if (kind == "empty path")
            return "";
        return path; // "missing": nothing made
    }

    void MakeSocket(const std::string& path) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // One byte is kept free so that the zeroed address leaves sun_path terminated.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }

    void TearDown() override {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // A value of -1 means no socket was made, so TearDown closes nothing.
    int m_socket = -1;
};

TEST_P(NoImage, FailsAtOnceWithTheSystemsError) {
    const NoImageCase& c = GetParam();
    const std::string path = Make(c.name);
    // The open runs in another thread so that a blocking open fails the test after 10 seconds
    // instead of hanging it.
    std::future<std::tuple<HANDLE, DWORD, std::string>> opened =
        std::async(std::launch::async, [path] {
            HANDLE h = OpenImage(path);
            const DWORD dwError = GetLastError();
            return std::make_tuple(h, dwError, ktest::SystemText(dwError).value_or(""));
        });
    if (opened.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "opening " << c.name << " hangs";
        // let a FIFO's open go on, so that the test can end
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        opened.wait();
        ::close(fd);
    }
    const auto [hFile, dwError, text] = opened.get();
    EXPECT_EQ(hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(dwError, c.error);
    EXPECT_FALSE(text.empty());
    // The system's text names what could not be opened ("Is a directory (PATH)").
    const std::string named = " (" + path + ")";
    // An empty path has nothing to name, so only the code and a non-empty text are checked.
    if (!path.empty()) {
        EXPECT_TRUE(text.size() > named.size() &&
                    text.compare(text.size() - named.size(), named.size(), named) == 0)
            << text;
    }
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
}

INSTANTIATE_TEST_SUITE_P(Table, NoImage,
                         ::testing::Values(NoImageCase{"missing", ENOENT},
                                           NoImageCase{"empty path", ENOENT},
                                           NoImageCase{"directory", EISDIR},
                                           NoImageCase{"fifo", ENXIO}, NoImageCase{"socket", ENXIO},
                                           NoImageCase{"device", ENXIO}),
                         [](const ::testing::TestParamInfo<NoImageCase>& info) {
                             // Blanks are replaced because a gtest parameter name may not contain
                             // them.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST(FileOpen, NullPathFails) {
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
}

TEST(FileOpen, UnknownDispositionFails) {
    TempDir dir;
    const std::string path = dir.WriteText("f.bin", "x");
    // 99 is not a creation disposition, so the open fails with EINVAL even though the file exists.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, 99, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
}

TEST(FileOpen, CreateAlwaysMakesAFileToWriteAndRead) {
    TempDir dir;
    const std::string path = dir.Path("new.bin");
    HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // The data includes a zero byte, so its length is given as 3 and the string is rebuilt from
    // (buf, n) rather than read up to the first zero.
    ASSERT_TRUE(WriteFile(w, "\x0A\x0D\x00", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    ASSERT_TRUE(CloseHandle(w));
    HANDLE r = OpenImage(path);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(r, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), std::string("\x0A\x0D\x00", 3));
    EXPECT_TRUE(CloseHandle(r));
}

// NULL, INVALID_HANDLE_VALUE, a closed handle and a made-up one are no objects.
class NoObject : public ::testing::TestWithParam<const char*> {
protected:
    HANDLE Make() {
        const std::string kind = GetParam();
        if (kind == "null")
            return nullptr;
        if (kind == "invalid")
            return INVALID_HANDLE_VALUE;
        if (kind == "made-up")
            return &m_local;
        // "closed" and "event" both start from a real event; "closed" closes it again at once.
        HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (kind == "closed")
            CloseHandle(h);
        else
            m_event = h; // "event": an object, but no file
        return h;
    }
    void TearDown() override {
        if (m_event)
            CloseHandle(m_event);
    }
    int m_local = 0;
    HANDLE m_event = nullptr;
};

TEST_P(NoObject, FileOperationsFailWithBadHandle) {
    HANDLE h = Make();
    BYTE b = 0;
    // n starts at 5 so each check proves the failing call sets it to 0.
    DWORD n = 5;
    EXPECT_FALSE(ReadFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    EXPECT_EQ(n, 0u);
    n = 5;
    EXPECT_FALSE(WriteFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    EXPECT_EQ(n, 0u);
    // GetFileSize reports failure through INVALID_FILE_SIZE and leaves EBADF as the last error.
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    DCB dcb{};
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    EXPECT_FALSE(SetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
}

TEST_P(NoObject, CloseFailsWithBadHandleUnlessAnObject) {
    HANDLE h = Make();
    // Only the event is a real object, so only its close succeeds.
    const bool object = std::string(GetParam()) == "event";
    EXPECT_EQ(CloseHandle(h), object ? TRUE : FALSE);
    if (object) {
        // The event is now closed, so TearDown must not close it again.
        m_event = nullptr;
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoObject,
                         ::testing::Values("null", "invalid", "closed", "made-up", "event"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             // Hyphens are not allowed in gtest parameter names, so "made-up"
                             // becomes "made_up".
                             return n == "made-up" ? std::string("made_up") : n;
                         });

TEST(Close, SecondCloseOfAFileFails) {
    TempDir dir;
    HANDLE h = OpenImage(dir.WriteText("f.bin", "x"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    // After the first close the handle names no object, so closing it a second time fails with
    // EBADF.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
}

} // namespace
