#include "sim/SimSession.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_signal = 0;

const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int sig) {
    g_signal = sig;
}

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

SimDevice::Options Paced(SimDevice::Options model) {
    model.reportPace = true;
    return model;
}

// The earlier of two times, where a negative one means never.
double Earliest(double a, double b) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return a < b ? a : b;
}

// The timeout for ppoll until wakeAt: none when wakeAt is negative.
const timespec* Timeout(double nowMs, double wakeAt, timespec& ts) {
    if (wakeAt < 0)
        return nullptr;
    const double ms = wakeAt > nowMs ? wakeAt - nowMs : 0;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms - ts.tv_sec * 1000.0) * 1e6);
    return &ts;
}

// The exit signals wait blocked, so that one arriving between the check of g_signal
// and ppoll is not lost: ppoll lets them in only while it waits. The mask for ppoll.
sigset_t BlockExitSignals() {
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    for (int sig : kExitSignals)
        sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int sig : kExitSignals)
        sigdelset(&waitMask, sig);
    return waitMask;
}

// The simulator stamps each byte with the time it reads it, so a simulator that
// a busy machine schedules late sees a pause in the stream that was never on the
// line. Where allowed (root), it runs ahead of ordinary processes; it sleeps in
// poll nearly all the time. Elsewhere it keeps its ordinary priority.
void RunAhead() {
    sched_param sp{};
    sp.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &sp);
}

} // namespace

SimSession::SimSession(const SimOptions& options, SimReport& report, SimLine& line,
                       const SimFlash& flash)
    : m_options(options), m_report(report), m_line(line),
      m_device(Paced(options.model), [&report](const std::string& text) { report.Line(text); }) {
    m_device.Preload(flash);
}

void SimSession::CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kExitSignals)
        sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

const char* SimSession::Run() {
    RunAhead();
    const sigset_t waitMask = BlockExitSignals();
    double lastActivity = NowMs();
    const char* reason = nullptr;
    while (!reason)
        reason = Turn(waitMask, lastActivity);
    return reason;
}

// One wait for bytes or the next deadline; why the session ended, or nullptr.
const char* SimSession::Turn(const sigset_t& waitMask, double& lastActivity) {
    double now = NowMs();
    timespec ts{};
    const timespec* timeout = Timeout(now, WakeAt(now, lastActivity), ts);
    pollfd pfd{m_line.Fd(), POLLIN, 0};
    const int rc = g_signal != 0 ? 0 : ppoll(&pfd, 1, timeout, &waitMask);
    now = NowMs();
    if (rc > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR))) {
        const Read got = ReadAvailable(now);
        if (got == Read::Some)
            lastActivity = now;
        else if (got == Read::Lost)
            return "hangup";
    }
    if (g_signal != 0) {
        DrainAfterSignal();
        return "signal";
    }
    m_device.Tick(now);
    return Ended(now, lastActivity);
}

// The earliest of the model's next deadline, the line's next upkeep and the idle exit.
double SimSession::WakeAt(double nowMs, double lastActivity) {
    double wakeAt = Earliest(m_device.NextDeadline(), m_line.Upkeep(nowMs));
    if (m_options.idleExitMs >= 0)
        wakeAt = Earliest(wakeAt, lastActivity + m_options.idleExitMs);
    return wakeAt;
}

const char* SimSession::Ended(double nowMs, double lastActivity) const {
    if (m_options.exitAfter >= 0 && m_device.Commands() >= m_options.exitAfter)
        return "count";
    if (m_options.idleExitMs >= 0 && nowMs - lastActivity >= m_options.idleExitMs)
        return "idle";
    return nullptr;
}

// Reads what the line holds: Some, None once nothing more is there, Lost when the
// line has gone (an adapter unplugged).
SimSession::Read SimSession::ReadAvailable(double nowMs) {
    std::uint8_t buf[4096];
    const ssize_t n = read(m_line.Fd(), buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return Read::None;
    if (n <= 0)
        return m_line.EndsWhenClosed() ? Read::Lost : Read::None;
    CheckLine();
    m_device.Feed(buf, static_cast<std::size_t>(n), nowMs);
    return Read::Some;
}

// Whatever the program wrote before the signal still reaches the device. The
// terminal hands written bytes on with a short delay, so the line counts as empty
// only once nothing came for a while.
void SimSession::DrainAfterSignal() {
    const int kQuietMs = 30;
    pollfd pfd{m_line.Fd(), POLLIN, 0};
    while (poll(&pfd, 1, kQuietMs) > 0 && ReadAvailable(NowMs()) == Read::Some) {
    }
}

// A LINE line whenever the program's settings change (where the line shows them).
void SimSession::CheckLine() {
    std::string text;
    bool wanted = false;
    if (!m_line.Settings(text, wanted) || text == m_lastLine)
        return;
    m_lastLine = text;
    if (!wanted)
        ++m_nLineFaults;
    m_report.Line("LINE " + text + " result=" + (wanted ? "ok" : "wrong"));
}

int SimSession::Finish(const char* reason) {
    m_device.Finish(NowMs());
    m_report.Line(SummaryLine());
    const bool expectHolds = CheckExpect();
    const bool flashSaved = SaveFlash();
    const int status = expectHolds && flashSaved ? 0 : 1;
    m_report.Line(std::string("EXIT reason=") + reason + " status=" + std::to_string(status));
    return status;
}

std::string SimSession::SummaryLine() const {
    return "SUMMARY commands=" + std::to_string(m_device.Commands()) +
           " stray=" + std::to_string(m_device.StrayBytes()) +
           " dropped=" + std::to_string(m_device.DroppedBytes()) +
           " shortfalls=" + std::to_string(m_device.Shortfalls()) +
           " line-faults=" + std::to_string(m_nLineFaults) +
           " locked=" + (m_device.LockBitsSet() ? "yes" : "no") +
           " blank=" + (m_device.Blank() ? "yes" : "no") +
           " gaps=" + std::to_string(m_device.Gaps());
}

// With --expect: the EXPECT line; false unless the flash matches.
bool SimSession::CheckExpect() {
    if (m_options.expect.empty())
        return true;
    bool matches = false;
    m_report.Line(ExpectSimFlash(m_device.Flash(), m_options.expect, matches));
    return matches;
}

// With --flash-out: the FLASH line; false unless the flash was saved.
bool SimSession::SaveFlash() {
    if (m_options.flashOut.empty())
        return true;
    const bool ok = SaveSimFlash(m_device.Flash(), m_options.flashOut);
    m_report.Line(std::string("FLASH ") + (ok ? "saved" : "unsaved") +
                  " file=" + m_options.flashOut);
    return ok;
}
