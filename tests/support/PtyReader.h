// A raw pseudo-terminal whose far end a thread reads without pause: every piece that
// arrives goes to the sink, on that thread, with the moment it was read. Declare it
// after whatever the sink touches, so that the thread ends before those go.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/Pty.h"

class PtyReader {
public:
    using Sink = std::function<void(const unsigned char* p, std::size_t n,
                                    std::chrono::steady_clock::time_point at)>;

    explicit PtyReader(Sink sink);
    ~PtyReader();
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;

    bool Ok() const { return m_reader.joinable(); }
    const std::string& Path() const { return m_pty.Path(); }
    int Slave() const { return m_pty.Slave(); }
    void MapTo(int nCom) const { m_pty.MapTo(nCom); }
    // Stops reading and closes the far end: later writes to the port fail.
    void HangUp();

private:
    void Read();
    void Stop();

    Pty m_pty{true};
    Sink m_sink;
    int m_stop[2] = {-1, -1};
    std::thread m_reader;
};
