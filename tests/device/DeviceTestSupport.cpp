/*
 * Builds expected byte streams and progress-bar steps, and provides three test helpers: a
 * pseudo-terminal line that records what reaches its far end, a spy that turns progress-bar
 * messages into Range and Pos steps, and a log that answers and records message boxes. The spy and
 * the log install process-wide hooks in their constructors and clear them in their destructors.
 * LineCarries and SameSteps compare exactly and, on a mismatch, name the first differing position
 * with both values, or "end" where one side ran out.
 */
#include "tests/device/DeviceTestSupport.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

// The two lead bytes followed by the command code, which is how each job's stream begins.
Bytes Frame(unsigned char code) {
    return {0xEB, 0x98, code};
}
Bytes Fill(std::size_t n, unsigned char v) {
    return Bytes(n, v);
}
// A linear congruential generator in which each byte is bits 16 to 23 of the new state; with seed
// 0 the state becomes 12345, and 12345 >> 16 is 0, so the first byte is 0.
Bytes PseudoRandom(std::size_t n, unsigned seed) {
    Bytes b(n);
    unsigned v = seed;
    for (auto& x : b) {
        v = v * 1103515245u + 12345u;
        x = static_cast<unsigned char>(v >> 16);
    }
    return b;
}

// Both ends are included: Rising(1, 255) gives 255 bytes, 1 to 255; values above 255 wrap when
// cast.
Bytes Rising(int from, int to) {
    Bytes b;
    for (int i = from; i <= to; ++i)
        b.push_back(static_cast<unsigned char>(i));
    return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The pseudo-terminal hands every chunk that reaches the far end to this callback; the arrival
// time is not used, and m_mutex guards m_bytes against concurrent Seen calls.
PtyLine::PtyLine()
    : m_pty([this](const unsigned char* p, std::size_t n, std::chrono::steady_clock::time_point) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_bytes.insert(m_bytes.end(), p, p + n);
      }) {}

Bytes PtyLine::Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

Bytes PtyLine::Settle(std::size_t nAtLeast) {
    // The terminal passes written bytes on with a short delay of its own.
    const auto quiet = std::chrono::milliseconds(40);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // First waits until at least nAtLeast bytes have arrived, then until no new byte has come for
    // 40 ms, polling every 5 ms; both phases share one 5-second deadline, so the result may hold
    // fewer bytes than asked for.
    while (Seen().size() < nAtLeast && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::size_t last = Seen().size();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::size_t now = Seen().size();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            break;
        }
    }
    return Seen();
}

// Waits up to 5 s for the peer to have seen nCount bytes, then hangs up even if the wait timed
// out.
void PtyLine::HangUp(std::size_t nCount) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Seen().size() < nCount && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_pty.HangUp();
}

::testing::AssertionResult LineCarries(PtyLine& line, const Bytes& want) {
    // Settle waits for the expected count first, so a slow terminal does not fail a match whose
    // bytes are still on the way.
    Bytes got = line.Settle(want.size());
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    auto at = [](const Bytes& b, std::size_t i) {
        char buf[8];
        // Eight bytes hold "0x" plus two hex digits, or "end", and the terminator.
        std::snprintf(buf, sizeof buf, i < b.size() ? "0x%02x" : "end", i < b.size() ? b[i] : 0);
        return std::string(buf);
    };
    return ::testing::AssertionFailure() << "the line carried " << got.size() << " bytes, expected "
                                         << want.size() << "; first difference at byte " << i
                                         << ": " << at(got, i) << " instead of " << at(want, i);
}

void PrintTo(const BarStep& s, std::ostream* os) {
    if (s.kind == 'R')
        *os << "Range(" << s.a << "," << s.b << ")";
    else
        *os << "Pos(" << s.a << ")";
}
BarStep Range(unsigned lo, unsigned hi) {
    return {'R', lo, hi};
}
BarStep Pos(unsigned p) {
    return {'P', p, 0};
}
// Both ends are included: Positions(0, 249) yields 250 steps.
BarSteps Positions(unsigned from, unsigned to) {
    BarSteps s;
    for (unsigned p = from; p <= to; ++p)
        s.push_back(Pos(p));
    return s;
}
BarSteps operator+(BarSteps a, const BarSteps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

::testing::AssertionResult SameSteps(const BarSteps& got, const BarSteps& want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    auto at = [](const BarSteps& s, std::size_t i) {
        std::ostringstream os;
        if (i < s.size())
            PrintTo(s[i], &os);
        else
            os << "end";
        return os.str();
    };
    return ::testing::AssertionFailure()
           << got.size() << " steps, expected " << want.size() << "; first difference at step " << i
           << ": " << at(got, i) << " instead of " << at(want, i);
}

BarSpy::BarSpy() : m_hWnd(CreateTestControl("msctls_progress32", 1001, TRUE)) {
    m_bar.Attach(m_hWnd);
    // Only this control's messages count; PBM_SETRANGE packs the bounds into the low and high 16
    // bits of lParam, so no bound above 65535 can be recorded, and onStep runs only after the step
    // has been recorded.
    SetMessageSpy([this](const SpiedMessage& msg) {
        if (msg.hWnd != m_hWnd)
            return;
        BarStep step;
        if (msg.message == PBM_SETRANGE)
            step = Range(LOWORD(static_cast<DWORD>(msg.lParam)),
                         HIWORD(static_cast<DWORD>(msg.lParam)));
        else if (msg.message == PBM_SETPOS)
            step = Pos(static_cast<unsigned>(msg.wParam));
        else
            return;
        m_steps.push_back(step);
        if (onStep)
            onStep(step);
    });
}

BarSpy::~BarSpy() {
    // The hook is cleared before the control is destroyed, so no later message reaches a callback
    // that refers to this spy.
    SetMessageSpy({});
    m_bar.Detach();
    DestroyTestControl(m_hWnd);
}

// Returns an empty string when the system has no text for the code; the buffer that FormatMessageA
// allocates is freed with LocalFree.
std::string SystemText(DWORD dwError) {
    LPSTR buf = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<LPSTR>(&buf), 0, nullptr);
    if (n == 0 || !buf)
        return "";
    std::string text(buf);
    LocalFree(buf);
    return text;
}

BoxLog::BoxLog() {
    SetBoxResponder([this](const BoxCall& call) {
        // The last error is read before SystemText runs, because FormatMessageA may change it, and
        // it is restored afterwards, so the code that showed the box still sees its error; every
        // box is answered with IDOK.
        DWORD dwError = GetLastError();
        Box box{call.hOwner != nullptr,
                static_cast<LPCSTR>(call.text),
                static_cast<LPCSTR>(call.caption),
                call.type,
                dwError,
                SystemText(dwError)};
        SetLastError(dwError);
        m_boxes.push_back(box);
        if (onBox)
            onBox(box);
        return IDOK;
    });
}

BoxLog::~BoxLog() {
    SetBoxResponder({});
}

const char* const kOpenFailed = "Konnte kein Handle für die \nserielle Schnittstelle bekommen!";
const char* const kStateUnread =
    "Konnte den aktuellen Zustand der \nseriellen Schnittstelle nicht erfragen!";
const char* const kStateUnchanged =
    "Konnte den aktuellen Zustand \nder seriellen Schnittstelle nicht verändern!";
const char* const kCloseFailed =
    "Probleme beim schließen des \nHandles der seriellen Schnittstelle!";
const char* const kFrameFailed = "Fehler beim Schreiben\n auf der seriellen Schnittstelle !";
const char* const kByteFailed = "Fehler beim Schreiben \nauf die serielle Schnittstelle !";
const char* const kImageUnopened = "Konnte kein Handle für die Datei bekommen!";
const char* const kImageUnread = "Fehler beim Lesen der Datei!";
const char* const kLockNotice =
    "Für das Beschreiben der Lock-Bits \nwird ein Adaptersockel benötigt.\n Bitte stellen Sie "
    "sicher, das dieser sich\nauf dem Programmiergerät befindet.";

::testing::AssertionResult IsFatalReport(const Box& box, const std::string& message,
                                         DWORD dwError) {
    // A report passes only if it is unowned, titled "Schwerer Fehler" with MB_OK | MB_ICONERROR,
    // carries the expected error, and has the message, a newline and the system text as its text;
    // an error with no system text never passes.
    std::string want = message + "\n" + box.systemText;
    if (box.bOwned || box.caption != "Schwerer Fehler" || box.type != (MB_OK | MB_ICONERROR))
        return ::testing::AssertionFailure()
               << "not a fatal error report: owned=" << box.bOwned << " caption=\"" << box.caption
               << "\" type=" << box.type;
    if (box.dwError != dwError)
        return ::testing::AssertionFailure()
               << "reported error " << box.dwError << ", expected " << dwError;
    if (box.systemText.empty() || box.text != want)
        return ::testing::AssertionFailure()
               << "text \"" << box.text << "\", expected \"" << want << "\"";
    return ::testing::AssertionSuccess();
}
