/*
 * Models a programming device by decoding a timed byte stream into commands, data streams, pause
 * checks and stray bytes, and reporting each through the sink as one text line. Feed first runs
 * Tick, so deadlines that passed before the bytes arrived are handled in time order, then hands
 * each byte to FeedIdle or FeedStream depending on m_state. Idle bytes assemble a three-byte
 * frame, and Command either acts at once or opens a stream. Stream bytes go through FeedData,
 * FeedAfterGap or OverflowFrame until EndStream reports a result and may arm a needed pause. The
 * first byte that arrives later ends that pause through EndPause.
 */
#include "sim/SimDevice.h"

#include <cstdio>
#include <utility>

namespace {

// The codes that can end an open stream when they follow the two lead bytes; any other code there
// leaves the stream going.
bool KnownCode(std::uint8_t code) {
    return code == SimDevice::kCodeTransferTest || code == SimDevice::kCodeErase ||
           code == SimDevice::kCodeVerify || code == SimDevice::kCodeWrite ||
           code == SimDevice::kCodeLockBits;
}

// Every format takes exactly one long and two unsigned values, so callers pad unused arguments, as
// FlushStray does with 0.
std::string Format(const char* fmt, long a, unsigned b, unsigned c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

} // namespace

SimDevice::SimDevice(Options options, Sink sink) : m_options(options), m_sink(std::move(sink)) {
    // Starts erased, as after an erase command, unless Preload replaces it.
    m_flash.fill(0xFF);
}

bool SimDevice::Blank() const {
    for (std::uint8_t b : m_flash)
        if (b != 0xFF)
            return false;
    return true;
}

void SimDevice::Feed(const std::uint8_t* data, std::size_t size, double nowMs) {
    Tick(nowMs);
    for (std::size_t i = 0; i < size; ++i)
        FeedByte(data[i], nowMs);
}

void SimDevice::FeedByte(std::uint8_t b, double nowMs) {
    // A pending pause ends with the first byte of any kind, measured from when it was armed.
    if (m_bPause)
        EndPause(nowMs, nullptr);
    if (m_state == State::Stream)
        FeedStream(b, nowMs);
    else
        FeedIdle(b, nowMs);
    m_lastByteMs = nowMs;
}

void SimDevice::Tick(double nowMs) {
    // Loops because one Step can set a later deadline that is also already due: in a stream, the
    // gap deadline sets m_bPaused, and the settle deadline then ends the stream.
    for (;;) {
        double deadline = NextDeadline();
        if (deadline < 0 || nowMs < deadline)
            return;
        Step();
    }
}

// What is due at the deadline.
void SimDevice::Step() {
    if (m_state == State::Stream) {
        // The first deadline only marks a pause, because more data may still follow as a hiccup of
        // the sender.
        if (!m_bPaused)
            m_bPaused = true; // a pause: the stream may have ended
        else if (m_nResume > 0)
            Resume(m_resumeAtMs); // what came after the pause started no frame
        else
            EndStream(); // nothing came for long: the stream has ended
        return;
    }
    // A frame that stopped after its lead bytes is no frame.
    if (m_nLead >= 1)
        AddStray(kLead1);
    if (m_nLead >= 2)
        AddStray(kLead2);
    m_nLead = 0;
    FlushStray();
}

double SimDevice::NextDeadline() const {
    // With a pause seen and nothing held, the stream waits the longer settle time before it ends.
    if (m_state == State::Stream && m_bPaused && m_nResume == 0)
        return m_lastByteMs + m_options.streamSettleMs;
    if (m_state == State::Stream || m_nLead > 0 || m_nStray > 0)
        return m_lastByteMs + m_options.streamGapMs;
    return -1.0;
}

void SimDevice::Finish(double nowMs) {
    // The huge time makes every pending deadline due, so an open stream ends and held lead or
    // stray bytes are reported before the open pause.
    Tick(1e300);
    if (m_bPause)
        EndPause(nowMs, "open");
}

void SimDevice::FeedIdle(std::uint8_t b, double nowMs) {
    if (m_nLead == 0) {
        if (b == kLead1)
            m_nLead = 1;
        else
            AddStray(b);
    } else if (m_nLead == 1) {
        if (b == kLead2) {
            m_nLead = 2;
        } else {
            // A kLead1 that is not followed by kLead2 is stray, but b itself is decoded again, so
            // kLead1 kLead1 kLead2 still forms a frame.
            AddStray(kLead1);
            m_nLead = 0;
            FeedIdle(b, nowMs);
        }
    } else {
        m_nLead = 0;
        // Strays are reported before the command so the output lines keep the order the bytes came
        // in.
        FlushStray();
        // Whatever byte follows the two lead bytes is taken as a code; an unknown code is only
        // counted and reported.
        Command(b, nowMs);
    }
}

void SimDevice::Command(std::uint8_t code, double nowMs) {
    switch (code) {
    case kCodeTransferTest:
        StartStream(Kind::TransferTest, code, nowMs);
        break;
    case kCodeWrite:
        StartStream(Kind::Write, code, nowMs);
        break;
    case kCodeVerify:
        StartStream(Kind::Verify, code, nowMs);
        break;
    case kCodeErase:
        m_flash.fill(0xFF);
        m_bLockBits = false;
        ++m_nCommands;
        m_sink(CmdHead(code, "erase") + " result=ok");
        NeedPause("erase", kEraseNeedMs, nowMs);
        break;
    case kCodeLockBits:
        m_bLockBits = true;
        ++m_nCommands;
        m_sink(CmdHead(code, "lock-bits") + " result=ok");
        NeedPause("lock-bits", kLockNeedMs, nowMs);
        break;
    default:
        ++m_nCommands;
        m_sink(CmdHead(code, "unknown") + " result=ignored");
        break;
    }
}

const char* SimDevice::StreamName() const {
    switch (m_kind) {
    case Kind::TransferTest:
        return "transfer-test";
    case Kind::Write:
        return "write";
    default:
        return "verify";
    }
}

void SimDevice::StartStream(Kind kind, std::uint8_t code, double nowMs) {
    m_state = State::Stream;
    m_kind = kind;
    m_code = code;
    m_nData = 0;
    m_nDropped = 0;
    m_bAllFF = true;
    // A refused stream still counts and times its bytes, but it neither programs nor compares
    // them.
    m_bRefused = m_bLockBits && kind != Kind::TransferTest;
    m_badAddr = -1;
    m_nOverflowLead = 0;
    m_bPaused = false;
    m_nResume = 0;
    m_lastDataMs = nowMs;
    m_streamStartMs = nowMs;
    m_lastTakenMs = nowMs;
    m_maxGapMs = 0.0;
}

void SimDevice::FeedStream(std::uint8_t b, double nowMs) {
    if (m_bPaused)
        FeedAfterGap(b, nowMs);
    else
        FeedData(b, nowMs);
}

void SimDevice::FeedData(std::uint8_t b, double nowMs) {
    if (m_kind == Kind::TransferTest) {
        TakeData(b, nowMs);
        // The transfer test has a fixed length and ends by count, not by a pause.
        if (m_nData == kTransferTestSize)
            EndStream();
        return;
    }
    if (m_nData < kFlashSize) {
        TakeData(b, nowMs);
        return;
    }
    // Past the flash end, each byte that does not complete a frame still moves the gap timer, so a
    // trailing run of dropped bytes keeps the stream open.
    if (!OverflowFrame(b, nowMs))
        m_lastDataMs = nowMs;
}

// The first bytes after a pause: a frame with a known code ends the stream at the
// pause; anything else means the sender only paused, and the stream goes on.
void SimDevice::FeedAfterGap(std::uint8_t b, double nowMs) {
    if (m_nResume == 0)
        m_resumeAtMs = nowMs;
    m_resume[m_nResume++] = b;
    if ((m_nResume == 1 && b == kLead1) || (m_nResume == 2 && b == kLead2))
        return;
    // For example, EB 98 04 after the pause ends the stream and starts a write, while EB 41 goes
    // to Resume and both bytes become data.
    if (m_nResume == 3 && KnownCode(b)) {
        m_nResume = 0;
        m_bPaused = false;
        EndStream();
        // FeedByte already ended any earlier pause, so this is the pause EndStream just armed at
        // m_lastDataMs. Ending it here measures the gap before the frame.
        if (m_bPause)
            EndPause(nowMs, nullptr);
        Command(b, nowMs);
        return;
    }
    Resume(nowMs);
}

void SimDevice::Resume(double atMs) {
    ++m_nGaps;
    const char* name = StreamName();
    m_sink(std::string("GAP in=") + name + " data=" + std::to_string(m_nData) +
           " ms=" + std::to_string(static_cast<long>(m_resumeAtMs - m_lastDataMs)));
    m_bPaused = false;
    int n = m_nResume;
    m_nResume = 0;
    // Each held byte is routed by the current state, because one of them can end the stream, as
    // when the transfer test reaches its 255th byte.
    std::uint8_t held[kFrameSize] = {m_resume[0], m_resume[1], m_resume[2]};
    for (int i = 0; i < n; ++i) {
        if (m_state == State::Stream)
            FeedData(held[i], atMs);
        else
            FeedIdle(held[i], atMs);
    }
}

// Past the flash's end every byte is dropped, but a full stream may be followed
// at once by the next frame (the blank test has no pause after it): a frame with
// a known code ends the stream. Returns true when b completed such a frame.
bool SimDevice::OverflowFrame(std::uint8_t b, double nowMs) {
    if (m_nOverflowLead == 0) {
        if (b == kLead1)
            m_nOverflowLead = 1;
        else
            ++m_nDropped;
        return false;
    }
    if (m_nOverflowLead == 1) {
        if (b == kLead2) {
            m_nOverflowLead = 2;
            return false;
        }
        ++m_nDropped;
        m_nOverflowLead = 0;
        return OverflowFrame(b, nowMs);
    }
    if (!KnownCode(b)) {
        // Both lead bytes are dropped and the code byte is decoded again, since it may itself be
        // kLead1.
        m_nDropped += 2;
        m_nOverflowLead = 0;
        return OverflowFrame(b, nowMs);
    }
    m_nOverflowLead = 0;
    EndStream();
    if (m_bPause)
        EndPause(nowMs, nullptr);
    Command(b, nowMs);
    return true;
}

void SimDevice::TakeData(std::uint8_t b, double nowMs) {
    // The first byte has no previous byte, so it does not count toward the gap.
    if (m_nData > 0 && nowMs - m_lastTakenMs > m_maxGapMs)
        m_maxGapMs = nowMs - m_lastTakenMs;
    StreamData(b);
    m_lastDataMs = nowMs;
    m_lastTakenMs = nowMs;
}

void SimDevice::StreamData(std::uint8_t b) {
    int i = m_nData++;
    if (b != 0xFF)
        m_bAllFF = false;
    if (m_kind == Kind::TransferTest) {
        // The transfer test expects 1, 2, …, 255: index 0 wants 0x01 and index 254 wants 0xFF.
        // Only the first mismatch is kept.
        std::uint8_t want = static_cast<std::uint8_t>(i + 1);
        if (b != want && m_badAddr < 0) {
            m_badAddr = i;
            m_badHave = b;
            m_badSent = want;
        }
        return;
    }
    if (m_bRefused)
        return;
    if (m_kind == Kind::Write)
        m_flash[i] &= b; // programming can only clear bits
    // A write fails when a bit is set in the sent byte but already cleared in the flash. For
    // example, flash 0x0F and sent 0xF0 give 0x00, which differs from 0xF0.
    if (m_flash[i] != b && m_badAddr < 0) {
        m_badAddr = i;
        m_badHave = m_flash[i];
        m_badSent = b;
    }
}

void SimDevice::EndStream() {
    if (m_nOverflowLead > 0) {
        m_nDropped += m_nOverflowLead;
        m_nOverflowLead = 0;
        // The dropped lead bytes were the last bytes received, so the following pause is measured
        // from them.
        m_lastDataMs = m_lastByteMs;
    }
    m_state = State::Idle;
    ++m_nCommands;
    m_nDroppedTotal += m_nDropped;

    const char* name = StreamName();
    std::string line = CmdHead(m_code, name) + " data=" + std::to_string(m_nData);
    if (m_nDropped > 0)
        line += " dropped=" + std::to_string(m_nDropped);

    // A transfer test arms no pause.
    if (m_kind == Kind::TransferTest) {
        if (m_badAddr >= 0)
            line += Format(" result=bad index=%ld got=0x%02x want=0x%02x", m_badAddr, m_badHave,
                           m_badSent);
        else if (m_nData < kTransferTestSize)
            line += " result=cut";
        else
            line += " result=ok";
        m_sink(line);
        ReportPace();
        return;
    }

    if (m_bRefused)
        line += " result=locked";
    else if (m_badAddr >= 0)
        line += Format(m_kind == Kind::Write
                           ? " result=unwritable addr=0x%04lx flash=0x%02x sent=0x%02x"
                           : " result=differs addr=0x%04lx flash=0x%02x sent=0x%02x",
                       m_badAddr, m_badHave, m_badSent);
    else
        line += " result=ok";
    m_sink(line);
    ReportPace();

    // Programming needs its pause; so does a verify of an image. A verify stream
    // of nothing but 0xFF is the blank test, which the program does not pace.
    bool blankTest = m_kind == Kind::Verify && m_nData > 0 && m_bAllFF;
    if (!blankTest)
        NeedPause(name, kImageNeedMs, m_lastDataMs);
}

// How fast the stream came, against what the line carries at most, and its longest
// pause between two data bytes; nothing when its bytes came all at once.
void SimDevice::ReportPace() {
    // Spans from the command frame to the last byte taken. For example, 2048 bytes over 17066.7 ms
    // give 120.0 bytes per second, the full line rate.
    const double spanMs = m_lastTakenMs - m_streamStartMs;
    if (!m_options.reportPace || m_nData == 0 || spanMs <= 0.0)
        return;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "PACE in=%s data=%d bytes-per-s=%.1f line-bytes-per-s=%.0f max-gap-ms=%.1f",
                  StreamName(), m_nData, m_nData * 1000.0 / spanMs, m_options.lineBytesPerSecond,
                  m_maxGapMs);
    m_sink(buf);
}

void SimDevice::NeedPause(const char* name, int needMs, double sinceMs) {
    m_bPause = true;
    m_pauseAfter = name;
    m_pauseNeedMs = needMs;
    m_pauseSinceMs = sinceMs;
}

void SimDevice::EndPause(double nowMs, const char* how) {
    m_bPause = false;
    double ms = nowMs - m_pauseSinceMs;
    const char* result = how;
    if (result == nullptr) {
        // With a 250 ms need and 5 ms tolerance, 246 ms is ok and 244 ms is short. A given how
        // skips this check and counts no shortfall.
        result = ms + m_options.toleranceMs >= m_pauseNeedMs ? "ok" : "short";
        if (result[0] == 's')
            ++m_nShortfalls;
    }
    m_sink("PAUSE after=" + m_pauseAfter + " ms=" + std::to_string(static_cast<long>(ms)) +
           " need=" + std::to_string(m_pauseNeedMs) + " result=" + result);
}

void SimDevice::AddStray(std::uint8_t b) {
    // Only the first byte of a run is reported, together with the run's length.
    if (m_nStray == 0)
        m_firstStray = b;
    ++m_nStray;
    ++m_nStrayTotal;
}

void SimDevice::FlushStray() {
    if (m_nStray == 0)
        return;
    m_sink(Format("STRAY bytes=%ld first=0x%02x", m_nStray, m_firstStray, 0));
    m_nStray = 0;
}

std::string SimDevice::CmdHead(std::uint8_t code, const char* name) const {
    char buf[64];
    // n is the command's 1-based sequence number, because every caller increments m_nCommands
    // first.
    std::snprintf(buf, sizeof buf, "CMD n=%d code=0x%02x name=%s", m_nCommands, code, name);
    return buf;
}
