// The program's link and jobs on the Linux kernel's real serial drivers in a QEMU
// guest: the exact bytes each driver carries, the settings it shows, the exclusive
// open, an adapter pulled out mid-write, a stalled line; korvanto-cli on the 16550 and
// both adapters at once. One guest serves the cases of a test process (CTest runs one
// process per driver, and one for the several ports).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>

#include "tests/device/DeviceTestSupport.h"
#include "tests/drivers/GuestReport.h"
#include "tests/drivers/GuestVm.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A port of the guest: the name the program is given, the device it maps to, the
// host's end of its line.
struct Driver {
    const char* name;
    const char* port;
    const char* device;
    ChardevTap& (GuestVm::*tap)();
};
void PrintTo(const Driver& d, std::ostream* os) {
    *os << d.name;
}
const Driver kUart{"Uart16550", "COM1", "/dev/ttyS1", &GuestVm::Uart};
const Driver kFtdi{"FtdiAdapter", "COM2", "/dev/ttyUSB0", &GuestVm::Usb};

// The guest, booted on first use and kept to the end of the process; booted again
// when a case left its shell busy (a run that did not end). A guest that failed to
// boot is not tried again.
GuestVm* Guest(std::string& error) {
    static std::string bootError;
    static std::unique_ptr<GuestVm> vm;
    if (bootError.empty() && (!vm || vm->Busy())) {
        vm.reset();
        vm = std::make_unique<GuestVm>();
        if (!vm->Boot(bootError))
            vm.reset();
    }
    error = bootError;
    return vm.get();
}

// The sanitizers' settings of this process, passed on to the guest's programs.
std::string SanitizerSettings() {
    std::string settings;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            settings += std::string(name) + "=" + GuestVm::Quote(value) + " ";
    return settings;
}

// guest-run where the ordinary user nobody can reach it: a copy made for this guest.
std::string GuestRunForEveryUser(GuestVm& vm) {
    std::string copy = vm.ForEveryUser(KORVANTO_GUEST_RUN);
    EXPECT_FALSE(copy.empty()) << "no copy of " << KORVANTO_GUEST_RUN << " for every user";
    return copy;
}

// A command line for the guest's shell: guest-run inside the host's root, with the
// ports mapped and German system texts; as the ordinary user nobody if asked, running
// a copy that user can reach. args are words for the shell, quoted where needed.
std::string GuestRun(GuestVm& vm, const std::string& args, bool bOrdinaryUser = false) {
    return "chmod 666 /dev/ttyS1 /dev/ttyUSB0 /dev/ttyUSB1 2>/dev/null; chroot /host /usr/bin/env "
           "-i "
           "PATH=/usr/bin:/bin LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen TMPDIR=/dev/shm "
           "KORVANTO_COM1=/dev/ttyS1 KORVANTO_COM2=/dev/ttyUSB0 KORVANTO_COM3=/dev/ttyUSB1 " +
           SanitizerSettings() +
           (bOrdinaryUser ? "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                GuestVm::Quote(GuestRunForEveryUser(vm))
                          : GuestVm::Quote(KORVANTO_GUEST_RUN)) +
           " " + args;
}

std::string Hex(const Bytes& b, std::size_t at) {
    if (at >= b.size())
        return "end";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", b[at]);
    return buf;
}

::testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return ::testing::AssertionFailure() << "the line carried " << got.size() << " bytes, expected "
                                         << want.size() << "; first difference at byte " << i
                                         << ": " << Hex(got, i) << " instead of " << Hex(want, i);
}

::testing::AssertionResult IsReport(const ReportBox& box, const char* message,
                                    unsigned long dwError) {
    if (box.caption != "Schwerer Fehler" || box.dwError != dwError ||
        box.text != std::string(message) + "\n" + box.systemText)
        return ::testing::AssertionFailure()
               << "box \"" << box.caption << "\" \"" << box.text << "\" for error " << box.dwError
               << ", expected \"" << message << "\" for error " << dwError;
    return ::testing::AssertionSuccess();
}

std::string Describe(const std::vector<ReportBox>& boxes) {
    std::string s;
    for (const ReportBox& b : boxes)
        s += "\n  [" + std::to_string(b.ms) + " ms] " + b.caption + ": " + b.text + " (error " +
             std::to_string(b.dwError) + ")";
    return s.empty() ? " none" : s;
}

// Bytes a raw line must pass unaltered, after all 256 values: XON, XOFF, LF, CR.
Bytes AllValuesImage() {
    return Rising(0, 255) + Bytes{0x11, 0x13, 0x0A, 0x0D};
}

// A file in a folder that the guest sees through the host's root.
std::string WriteImage(GuestVm& vm, const std::string& name, const Bytes& bytes) {
    const std::string path = vm.SharedFolder() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The adapters' devices in the guest, once both are there (each comes 0.4-0.8 s after
// it is plugged in), each the adapter of its own USB port: ttyUSB0 in port 1, ttyUSB1
// in port 2.
const char* const kWaitForAdapters =
    "i=0; while [ $i -lt 150 ] && ! { [ -e /dev/ttyUSB0 ] && [ -e /dev/ttyUSB1 ]; }; do "
    "sleep 0.1; i=$((i+1)); done; "
    "readlink -f /sys/class/tty/ttyUSB0 | grep -q -- '-1:1[.]0/ttyUSB0/' && "
    "readlink -f /sys/class/tty/ttyUSB1 | grep -q -- '-2:1[.]0/ttyUSB1/'";
// Pulls the adapter usbserN out of its port and puts it back.
std::string PullAdapter(int n) {
    return R"({"execute":"device_del","arguments":{"id":"usbser)" + std::to_string(n) + R"("}})";
}
std::string PlugAdapter(int n) {
    return R"({"execute":"device_add","arguments":{"driver":"usb-serial","bus":"xhci.0",)"
           R"("port":")" +
           std::to_string(n + 1) + R"(","chardev":"u)" + std::to_string(n + 1) +
           R"(","id":"usbser)" + std::to_string(n) + R"("}})";
}

class RealDriver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        vm = Guest(error);
        ASSERT_NE(vm, nullptr) << "the guest did not boot: " << error;
        for (ChardevTap* tap : {&vm->Uart(), &vm->Usb(), &vm->Usb2()}) {
            tap->Resume();
            tap->Settle(milliseconds(200), seconds(5));
            tap->Clear();
        }
        // A case that pulled an adapter out has put it back; it may take a moment.
        ASSERT_EQ(Shell(kWaitForAdapters).nStatus, 0)
            << "the adapters are not there, or not each in its own port";
    }

    // Runs a shell command in the guest; fails the test when it does not end in time.
    GuestCommand Shell(const std::string& command, seconds timeout = seconds(60)) {
        GuestCommand c = vm->Run(command, timeout);
        EXPECT_TRUE(c.bFinished) << "no end within " << timeout.count() << " s of: " << command
                                 << "\nconsole:\n"
                                 << c.output;
        return c;
    }
    GuestReport RunLink(const std::string& args, bool bOrdinaryUser = false) {
        GuestCommand c = Shell(GuestRun(*vm, args, bOrdinaryUser));
        GuestReport r(c.output);
        EXPECT_TRUE(r.bEnded) << "the run did not end; console:\n" << c.output;
        EXPECT_EQ(c.nStatus, 0) << "guest-run failed; console:\n" << c.output;
        return r;
    }

    // The host's end of the line, once it has been quiet for a moment.
    Bytes Carried(ChardevTap& tap) { return tap.Settle(milliseconds(300), seconds(10)); }

    // Until the line has carried nBytes since the case began, or the command sent last
    // ended without getting there (or a minute passed); whether it got there.
    bool UntilCarried(ChardevTap& tap, std::size_t nBytes) {
        const auto deadline = std::chrono::steady_clock::now() + seconds(60);
        while (tap.Seen().size() < nBytes && !vm->Finished() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        return tap.Seen().size() >= nBytes;
    }

    // What a pulled adapter carried: at least the cut's bytes, and the start of stream.
    void ExpectStartOfStream(ChardevTap& tap, const Bytes& stream, std::size_t cut) {
        const Bytes got = Carried(tap);
        EXPECT_GE(got.size(), cut);
        const std::size_t n = std::min(got.size(), stream.size());
        EXPECT_TRUE(
            SameBytes(got, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n))))
            << "what arrived on the pulled adapter is not the start of its stream";
    }

    // The adapter put back (plugged: the monitor's answer) is there again, and the next
    // run on its port carries a transfer test with nothing reported.
    void ExpectAdapterBackAndWorking(const std::string& plugged, ChardevTap& tap,
                                     const std::string& port) {
        EXPECT_NE(plugged.find("\"return\""), std::string::npos) << plugged;
        ASSERT_EQ(Shell(kWaitForAdapters).nStatus, 0) << "the adapter did not come back";
        tap.Clear();
        GuestReport next = RunLink(port + " transfer");
        EXPECT_TRUE(next.Reports().empty()) << "reports:" << Describe(next.boxes);
        ASSERT_NE(next.Job("transfer"), nullptr);
        EXPECT_EQ(next.Job("transfer")->nResult, 1);
        EXPECT_TRUE(SameBytes(Carried(tap), Frame(0x80) + Rising(1, 255)));
    }

    GuestVm* vm = nullptr;
};

class EachDriver : public RealDriver, public ::testing::WithParamInterface<Driver> {
protected:
    ChardevTap& Line() { return (vm->*GetParam().tap)(); }
    std::string Port() const { return GetParam().port; }
};

// The six jobs on one link, as the panel runs them all ticked: the exact bytes, all 256
// values and the flow-control and line-end characters among them; nothing reported
// (the lock bits' notice is no report); the port free again afterwards.
TEST_P(EachDriver, SixJobsCarryTheirExactBytes) {
    const Bytes image = AllValuesImage();
    const std::string path = WriteImage(*vm, std::string("image-") + GetParam().name, image);
    GuestReport r = RunLink("--free --image " + GuestVm::Quote(path) + " " + Port() +
                            " transfer erase blank write verify lock");
    EXPECT_EQ(r.nOpened, 1);
    EXPECT_TRUE(r.Reports().empty()) << "reports:" << Describe(r.boxes);
    ASSERT_EQ(r.boxes.size(), 1u) << Describe(r.boxes);
    EXPECT_EQ(r.boxes[0].caption, "Achtung");
    EXPECT_EQ(r.boxes[0].text, kLockNotice);
    const char* names[] = {"transfer", "erase", "blank", "write", "verify", "lock"};
    ASSERT_EQ(r.jobs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        std::printf("%s: %s %ld ms\n", GetParam().name, names[i], r.jobs[i].ms);
        EXPECT_EQ(r.jobs[i].name, names[i]);
        EXPECT_EQ(r.jobs[i].nResult, 1) << names[i] << " after " << r.jobs[i].ms << " ms";
    }
    EXPECT_EQ(r.nLeftDescriptors, 0);
    EXPECT_EQ(r.leftLocks, "");
    EXPECT_EQ(r.nFree, 1);
    EXPECT_TRUE(SameBytes(Carried(Line()), Frame(0x80) + Rising(1, 255) + Frame(0x12) +
                                               Frame(0x08) + Fill(2048, 0xFF) + Frame(0x04) +
                                               image + Frame(0x08) + image + Frame(0xE0)));
}

// After SetCommState the driver itself shows 1200 baud, 8N1, raw; what the link does
// not own (start, stop and end-of-file characters, hang-up on close) stays as stty left
// it.
TEST_P(EachDriver, ShowsTheLinkSettingsAndKeepsTheRest) {
    const std::string device = GetParam().device;
    GuestCommand stty = Shell("stty -F " + device +
                              " 9600 cs7 parenb cstopb start ^E stop ^F eof ^B -hupcl icanon echo "
                              "opost icrnl ixon && stty -F " +
                              device + " -a");
    ASSERT_EQ(stty.nStatus, 0) << stty.output;
    GuestReport r = RunLink("--settings " + Port() + " transfer");
    EXPECT_EQ(r.nOpened, 1);
    EXPECT_TRUE(r.Reports().empty()) << "reports:" << Describe(r.boxes);
    // ispeed ospeed csize parenb cstopb crtscts raw start stop eof hupcl
    const std::vector<std::string> want = {"1200", "1200", "8", "0", "0", "0",
                                           "1",    "5",    "6", "2", "0"};
    EXPECT_EQ(r.termios, want);
    ASSERT_NE(r.Job("transfer"), nullptr);
    EXPECT_EQ(r.Job("transfer")->nResult, 1);
    EXPECT_TRUE(SameBytes(Carried(Line()), Frame(0x80) + Rising(1, 255)));
}

// TIOCEXCL binds only other users than root: run as nobody, while the run holds the
// port, a plain open by another process and a second run are both refused; the
// holder's bytes go on undisturbed.
TEST_P(EachDriver, SecondOpenIsRefusedWhileARunHoldsThePort) {
    const std::string guestRun = GuestVm::Quote(GuestRunForEveryUser(*vm));
    const std::string others = guestRun + " --tag probe --try-open " + GetParam().device + "; " +
                               guestRun + " --tag second " + Port();
    GuestCommand c = Shell(
        GuestRun(*vm, "--while-open " + GuestVm::Quote(others) + " " + Port() + " transfer", true));
    GuestReport run(c.output), probe(c.output, "probe"), second(c.output, "second");
    ASSERT_TRUE(run.bEnded) << c.output;
    EXPECT_EQ(run.nOpened, 1);
    EXPECT_EQ(run.nWhileStatus, 0);
    EXPECT_EQ(probe.nTryOpenErrno, EBUSY) << c.output;
    EXPECT_TRUE(second.bEnded) << c.output;
    EXPECT_EQ(second.nOpened, 0);
    ASSERT_EQ(second.Reports().size(), 1u) << Describe(second.boxes);
    EXPECT_TRUE(IsReport(second.Reports()[0], kOpenFailed, EBUSY));
    EXPECT_TRUE(run.Reports().empty()) << "reports:" << Describe(run.boxes);
    ASSERT_NE(run.Job("transfer"), nullptr);
    EXPECT_EQ(run.Job("transfer")->nResult, 1);
    EXPECT_EQ(run.nLeftDescriptors, 0);
    EXPECT_EQ(run.leftLocks, "");
    EXPECT_TRUE(SameBytes(Carried(Line()), Frame(0x80) + Rising(1, 255)));
}

INSTANTIATE_TEST_SUITE_P(Guest, EachDriver, ::testing::Values(kUart, kFtdi),
                         [](const ::testing::TestParamInfo<Driver>& i) { return i.param.name; });

// The properties that `udevadm test` lists for the device, as NAME -> value.
std::map<std::string, std::string> UdevProperties(const std::string& output) {
    std::map<std::string, std::string> properties;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0 &&
            line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == eq)
            properties[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return properties;
}

// udev's own rules engine (the host's udevadm, run on the host's root) on the tty that
// ftdi_sio made for QEMU's FT232B: the package's rule tags it for the user at the seat
// and keeps ModemManager off it; without the rule neither is there. The guest's /run is
// its own, so the rule goes where udev reads rules at run time, /run/udev/rules.d. (The
// guest's shell runs outside the host's root: the shared folder is under /host there.)
TEST_F(RealDriver, UdevRuleOpensTheFtdiAdapterToTheSeatAndKeepsModemManagerOff) {
    const std::string rule = vm->SharedFolder() + "/60-korvanto.rules";
    {
        std::ifstream in(KORVANTO_UDEV_RULE, std::ios::binary);
        std::ofstream(rule, std::ios::binary) << in.rdbuf();
    }
    const std::string installed = "/host/run/udev/rules.d/60-korvanto.rules";
    const std::string test = "chroot /host /usr/bin/env -i PATH=/usr/bin:/bin udevadm test "
                             "/sys/class/tty/ttyUSB0 2>&1";
    GuestCommand without = Shell("rm -f " + installed + "; " + test, seconds(120));
    GuestCommand with =
        Shell("mkdir -p /host/run/udev/rules.d && cp '/host" + rule + "' " + installed + " && " +
                  test + "; s=$?; rm -f " + installed + "; [ $s = 0 ]",
              seconds(120));
    ASSERT_EQ(without.nStatus, 0) << without.output;
    ASSERT_EQ(with.nStatus, 0) << with.output;

    const auto before = UdevProperties(without.output), after = UdevProperties(with.output);
    for (const char* name : {"TAGS", "ID_MM_DEVICE_IGNORE"}) // for the log
        std::printf("%s without the rule: \"%s\", with it: \"%s\"\n", name,
                    before.count(name) ? before.at(name).c_str() : "",
                    after.count(name) ? after.at(name).c_str() : "");
    for (const auto* p : {&before, &after}) {
        EXPECT_EQ(p->count("ID_VENDOR_ID") ? p->at("ID_VENDOR_ID") : "", "0403");
        EXPECT_EQ(p->count("ID_MODEL_ID") ? p->at("ID_MODEL_ID") : "", "6001");
    }
    EXPECT_EQ(before.count("ID_MM_DEVICE_IGNORE"), 0u) << without.output;
    EXPECT_EQ((before.count("TAGS") ? before.at("TAGS") : "").find(":uaccess:"), std::string::npos)
        << without.output;
    EXPECT_EQ(after.count("ID_MM_DEVICE_IGNORE") ? after.at("ID_MM_DEVICE_IGNORE") : "", "1")
        << with.output;
    EXPECT_NE((after.count("TAGS") ? after.at("TAGS") : "").find(":uaccess:"), std::string::npos)
        << with.output;
    EXPECT_NE(with.output.find("/run/udev/rules.d/60-korvanto.rules"), std::string::npos)
        << "the rule was not read:\n"
        << with.output;
}

// Pulled out while the write job sends its image (the panel's run with erase, write,
// verify and lock bits ticked): one report for the byte that failed, one for each
// later job, the run ends at once and leaves nothing behind; plugged in again, the
// next run works.
TEST_F(RealDriver, AdapterPulledOutMidWrite) {
    Bytes image;
    for (int i = 0; i < 16; ++i)
        image = image + AllValuesImage();
    const std::string path = WriteImage(*vm, "image-unplug", image);
    const Bytes stream = Frame(0x12) + Frame(0x04) + image;
    const std::size_t cut = 6 + 500; // well inside the image
    ChardevTap& usb = vm->Usb();

    vm->Start(GuestRun(*vm, "--image " + GuestVm::Quote(path) + " COM2 erase write verify lock"));
    const bool bReached = UntilCarried(usb, cut);
    const auto pulled = std::chrono::steady_clock::now();
    const std::string reply = vm->Qmp(PullAdapter(0), seconds(10));
    const bool bDeleted = vm->QmpEvent("DEVICE_DELETED", seconds(10));
    GuestCommand c = vm->Finish(seconds(60));
    const double afterPull =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pulled).count();
    const std::string plugged = vm->Qmp(PlugAdapter(0), seconds(10));
    ASSERT_TRUE(bReached) << "the write did not reach byte " << cut << "; console:\n" << c.output;
    EXPECT_NE(reply.find("\"return\""), std::string::npos) << reply;
    EXPECT_TRUE(bDeleted) << "the adapter was not removed";
    ASSERT_TRUE(c.bFinished) << "the run did not end; console:\n" << c.output;
    GuestReport r(c.output);
    ASSERT_TRUE(r.bEnded) << c.output;

    std::printf("pulled out at byte %zu; the failed write took %ld ms, the run ended %.1f s "
                "later, closing took %ld ms\n",
                usb.Seen().size(), r.boxes.empty() ? -1L : r.boxes[0].sinceBarMovedMs, afterPull,
                r.closeMs);
    EXPECT_LT(afterPull, 15.0) << "the run went on for long after the adapter was gone";
    ASSERT_EQ(r.jobs.size(), 4u) << c.output;
    EXPECT_EQ(r.jobs[0].nResult, 1) << "erase";
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(r.jobs[i].nResult, 0) << r.jobs[i].name;
    const std::vector<ReportBox> reports = r.Reports();
    ASSERT_EQ(reports.size(), 3u) << "reports:" << Describe(r.boxes);
    // The write that meets the adapter going: ENODEV while usb-serial still has the port
    // but cannot hand the transfer to the device, EIO once the terminal is hung up.
    EXPECT_TRUE(IsReport(reports[0], kByteFailed, EIO) || IsReport(reports[0], kByteFailed, ENODEV))
        << "reports:" << Describe(r.boxes);
    EXPECT_LT(reports[0].sinceBarMovedMs, 2000) << "the adapter's absence taken for a stall";
    EXPECT_TRUE(IsReport(reports[1], kFrameFailed, EIO)) << "verify";
    EXPECT_TRUE(IsReport(reports[2], kFrameFailed, EIO)) << "lock bits";
    EXPECT_LT(r.closeMs, 2000);
    EXPECT_EQ(r.nLeftDescriptors, 0);
    EXPECT_EQ(r.leftLocks, "");
    ExpectStartOfStream(usb, stream, cut);
    ExpectAdapterBackAndWorking(plugged, usb, "COM2");
}

// The host stops reading the 16550's socket: the UART keeps its bytes, as on a line
// whose far end holds it. The write fails with its report within the stall limit, a
// later job reports its own failure once, closing does not wait the kernel's 30 s
// closing wait, and once the line moves again the next run works.
TEST_F(RealDriver, StalledLineFailsTheWriteAndClosesAtOnce) {
    ChardevTap& uart = vm->Uart();
    uart.Pause();
    GuestCommand c = vm->Run(GuestRun(*vm, "COM1 blank lock"), seconds(90));
    uart.Resume();
    ASSERT_TRUE(c.bFinished) << "the run did not end; console:\n" << c.output;
    GuestReport r(c.output);
    ASSERT_TRUE(r.bEnded) << c.output;
    ASSERT_EQ(r.jobs.size(), 2u) << c.output;
    EXPECT_EQ(r.jobs[0].nResult, 0) << "blank test";
    EXPECT_EQ(r.jobs[1].nResult, 0) << "lock bits";
    const std::vector<ReportBox> reports = r.Reports();
    ASSERT_EQ(reports.size(), 2u) << "reports:" << Describe(r.boxes);
    EXPECT_TRUE(IsReport(reports[0], kByteFailed, ETIMEDOUT));
    EXPECT_TRUE(IsReport(reports[1], kFrameFailed, ETIMEDOUT));
    // The failed write took the stall limit (2 s without the queue moving), plus a
    // margin for showing the box on a loaded machine.
    std::printf("the stalled write failed after %ld ms (%ld bytes went through), the next "
                "frame after %ld ms, closing took %ld ms\n",
                reports[0].sinceBarMovedMs, r.jobs[0].nBarPos + 3, r.jobs[1].ms, r.closeMs);
    EXPECT_GE(reports[0].sinceBarMovedMs, 2000);
    EXPECT_LT(reports[0].sinceBarMovedMs, 4000);
    EXPECT_LT(r.jobs[1].ms, 5000);
    EXPECT_LT(r.closeMs, 5000) << "closing waited for the stalled line";
    EXPECT_EQ(r.nLeftDescriptors, 0);
    EXPECT_EQ(r.leftLocks, "");

    Carried(uart);
    uart.Clear();
    GuestReport next = RunLink("COM1 transfer");
    EXPECT_TRUE(next.Reports().empty()) << "reports:" << Describe(next.boxes);
    ASSERT_NE(next.Job("transfer"), nullptr);
    EXPECT_EQ(next.Job("transfer")->nResult, 1);
    EXPECT_TRUE(SameBytes(Carried(uart), Frame(0x80) + Rising(1, 255)));
}

// korvanto-cli on every port of the guest at once, each port by its device: the 16550
// and the two adapters.
struct CliPort {
    const char* device;
    ChardevTap& (GuestVm::*tap)();
};
const CliPort kCliPorts[] = {{"/dev/ttyS1", &GuestVm::Uart},
                             {"/dev/ttyUSB0", &GuestVm::Usb},
                             {"/dev/ttyUSB1", &GuestVm::Usb2}};

// What korvanto-cli printed, and its exit status.
struct CliResult {
    bool bFinished = false;
    int nStatus = -1;
    std::string output;
};

// Whether the run's closing table has the row of port: its outcome of each job, the
// bytes sent, the time, its status and what it says of it, as row (a regular
// expression) gives them.
::testing::AssertionResult HasRow(const std::string& output, const std::string& port,
                                  const std::string& row) {
    if (std::regex_search(output, std::regex("(^|\n)" + port + " +" + row + "\r?\n")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no row \"" << port << " " << row << "\" in:\n"
                                         << output;
}

// The lines of text that begin with prefix and hold what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& prefix,
                                   const std::string& what) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0 && line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

class SeveralPorts : public RealDriver {
protected:
    // korvanto-cli inside the host's root, with German texts, on every port of kCliPorts.
    // Its output goes into a file of the guest's own, shown once it ended (the guest's
    // console is a terminal, which would get the progress lines); the command's status
    // is the program's.
    std::string CliCommand(const std::string& args) {
        std::string ports;
        for (const CliPort& port : kCliPorts)
            ports += std::string(" -p ") + port.device;
        return "chmod 666 /dev/ttyS1 /dev/ttyUSB0 /dev/ttyUSB1 2>/dev/null; chroot /host "
               "/usr/bin/env -i PATH=/usr/bin:/bin LANG=de_DE.UTF-8 TMPDIR=/dev/shm " +
               SanitizerSettings() + GuestVm::Quote(KORVANTO_CLI) + ports + " " + args +
               " </dev/null >/cli.out 2>&1; s=$?; cat /cli.out; (exit $s)";
    }
    static CliResult Result(const GuestCommand& c) { return {c.bFinished, c.nStatus, c.output}; }

    // An image of 2048 bytes, every value among them: the write and verify of a full flash.
    std::string FlashImage(Bytes& image) {
        image.clear();
        while (image.size() < 2048)
            image = image + AllValuesImage();
        image.resize(2048);
        return WriteImage(*vm, "image-flash", image);
    }
};

// One run over the 16550 and both adapters with all six jobs: every port carries
// exactly the bytes of a run on it alone, all 256 values and the flow-control
// characters among them; nothing is reported and the run ends with status 0.
TEST_F(SeveralPorts, OneRunOverThreePortsCarriesTheExactBytesOnEach) {
    Bytes image;
    const std::string path = GuestVm::Quote(FlashImage(image));
    const CliResult r = Result(Shell(CliCommand("--test --erase --blank --write " + path +
                                                " --verify " + path + " --lock --yes"),
                                     seconds(180)));
    std::printf("%s\n", r.output.c_str());
    ASSERT_TRUE(r.bFinished);
    EXPECT_EQ(r.nStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("Schwerer Fehler"), std::string::npos) << r.output;
    const Bytes stream = Frame(0x80) + Rising(1, 255) + Frame(0x12) + Frame(0x08) +
                         Fill(2048, 0xFF) + Frame(0x04) + image + Frame(0x08) + image + Frame(0xE0);
    for (const CliPort& port : kCliPorts) {
        EXPECT_TRUE(SameBytes(Carried((vm->*port.tap)()), stream)) << port.device;
        EXPECT_TRUE(HasRow(r.output, port.device,
                           "(gesendet +){6}" + std::to_string(stream.size()) + " +[0-9:]+ +0 ok"));
    }
}

// The second adapter pulled out while the write job sends its image: that port reports
// the failed write and each later job, and ends; the 16550 and the first adapter finish
// every job with exact bytes; the run's status is the failed port's. Plugged in again,
// the adapter is free for the next run.
TEST_F(SeveralPorts, OneAdapterPulledOutMidWriteTheOtherTwoFinish) {
    Bytes image;
    const std::string path = GuestVm::Quote(FlashImage(image));
    const Bytes stream = Frame(0x12) + Frame(0x04) + image + Frame(0x08) + image;
    const std::size_t cut = 6 + 500; // well inside the image
    ChardevTap& pulledTap = vm->Usb2();

    vm->Start(CliCommand("--erase --write " + path + " --verify " + path));
    const bool bReached = UntilCarried(pulledTap, cut);
    const std::size_t nAtPull = pulledTap.Seen().size();
    const auto pulled = std::chrono::steady_clock::now();
    const std::string reply = vm->Qmp(PullAdapter(1), seconds(10));
    const bool bDeleted = vm->QmpEvent("DEVICE_DELETED", seconds(10));
    const CliResult r = Result(vm->Finish(seconds(120)));
    const double afterPull =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pulled).count();
    const std::string plugged = vm->Qmp(PlugAdapter(1), seconds(10));
    std::printf("pulled out at byte %zu, the run ended %.1f s later:\n%s\n", nAtPull, afterPull,
                r.output.c_str());
    ASSERT_TRUE(bReached) << "the write did not reach byte " << cut << "; console:\n" << r.output;
    EXPECT_LT(nAtPull, stream.size()) << "the port had finished before it was pulled out";
    EXPECT_NE(reply.find("\"return\""), std::string::npos) << reply;
    EXPECT_TRUE(bDeleted) << "the adapter was not removed";
    ASSERT_TRUE(r.bFinished) << "the run did not end; console:\n" << r.output;
    EXPECT_EQ(r.nStatus, 1) << r.output;

    // The pulled port's write and verify report, and its part ends; the others report
    // nothing and send every byte.
    EXPECT_GE(LinesWith(r.output, "/dev/ttyUSB1: ", "Schwerer Fehler").size(), 2u) << r.output;
    EXPECT_TRUE(
        HasRow(r.output, "/dev/ttyUSB1", "gesendet +Fehler +Fehler +[0-9]+ +[0-9:]+ +1 Fehler"));
    for (const char* other : {"/dev/ttyS1", "/dev/ttyUSB0"}) {
        EXPECT_TRUE(LinesWith(r.output, std::string(other) + ": ", "Schwerer Fehler").empty())
            << r.output;
        EXPECT_TRUE(HasRow(r.output, other,
                           "(gesendet +){3}" + std::to_string(stream.size()) + " +[0-9:]+ +0 ok"));
    }
    EXPECT_TRUE(SameBytes(Carried(vm->Uart()), stream)) << "the 16550";
    EXPECT_TRUE(SameBytes(Carried(vm->Usb()), stream)) << "the first adapter";
    ExpectStartOfStream(pulledTap, stream, cut);
    ExpectAdapterBackAndWorking(plugged, pulledTap, "COM3");
}

} // namespace
