// The host end of one of the guest's character devices: a listening unix socket that
// QEMU connects to, and a thread that reads everything from it without pause (an
// unread socket holds the device back: a USB one the whole guest). Every byte read is
// recorded. The reading can be stopped on purpose, which stalls the guest's line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChardevTap {
public:
    using Bytes = std::vector<unsigned char>;

    explicit ChardevTap(std::string path); // binds and listens; Ok() tells
    ~ChardevTap();
    ChardevTap(const ChardevTap&) = delete;
    ChardevTap& operator=(const ChardevTap&) = delete;

    bool Ok() const { return m_listener >= 0; }
    const std::string& Path() const { return m_path; }

    // Takes QEMU's connection and starts reading; false when none came in time.
    bool Accept(std::chrono::milliseconds timeout);
    bool Send(const std::string& text);

    // Stops reading (the socket fills, the device's transmitter stalls) and goes on.
    void Pause();
    void Resume();

    // What was read since the last Clear; how much was read in all.
    Bytes Seen();
    std::string Text();
    std::size_t Total();
    void Clear();
    // Waits until what was read since the last Clear satisfies done.
    bool WaitFor(const std::function<bool(const Bytes&)>& done, std::chrono::milliseconds timeout);
    // Waits until nothing more came for quiet since the call (or timeout passed); what
    // was read.
    Bytes Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

private:
    void Reader();
    void Wake();

    std::string m_path;
    int m_listener = -1;
    int m_conn = -1;
    int m_wake[2] = {-1, -1};
    bool m_stop = false;
    bool m_paused = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bytes m_bytes;
    std::size_t m_total = 0;
    std::chrono::steady_clock::time_point m_lastRead;
};
