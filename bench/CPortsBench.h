// Several ports at once, as korvanto-cli runs them: one thread per port, each with
// the program's own link (CDeviceLink) on its own modelled line, running the write
// job of an image and then the blank test. The threads open their ports, wait until
// the caller has looked at the process (a line on standard input), run their jobs
// together and wait again, still alive, until the caller has looked once more: its
// counters (CPU time, context switches of every thread) then span the jobs alone.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CPortsBench {
public:
    CPortsBench(std::string strImage, std::vector<std::string> ports);

    // Prints "ports ready", every port's figures, "ports end"; 0 when every job of
    // every port returned TRUE and no box appeared.
    int Run();

private:
    struct Port {
        std::string strName;
        bool bOpen = false;
        double streamUs = 0; // the write job until its first pause: its bytes have left the line
        double blankUs = 0;
        double writeUs = 0;
        int nBlank = 0;
        int nWrite = 0;
    };
    enum class Stage { Opening, Running, Released };

    void RunPort(Port& port);
    void Arrive(Stage next);
    void AwaitAll();
    void Advance(Stage stage);
    void PrintPort(const Port& port) const;

    const std::string m_strImage;
    std::vector<Port> m_ports;
    unsigned long m_dwImageBytes = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Opening;
    std::size_t m_nArrived = 0; // threads through the current stage, waiting for the next
};
