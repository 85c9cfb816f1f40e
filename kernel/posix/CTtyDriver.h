// Internal to the binding: a serial port's real driver, as the drain reads it; made for a
// terminal by KernelLineDriver (kernel/posix/LineDriver.h), defined with it.
#pragma once

#include "kernel/posix/LineDriver.h"

class CTtyDriver : public CLineDriver {
public:
    explicit CTtyDriver(int fd);

    int Queued(std::size_t& nQueued) override;
    TxFlag Flag() override { return m_flag; }
    int TransmitterEmpty(bool& bEmpty) override;
    void Flush() override;

private:
    int m_fd;
    TxFlag m_flag;
};
