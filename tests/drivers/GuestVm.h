// A QEMU guest (TCG) running the Debian kernel with the real serial drivers: the
// 8250 driver's 16550 as /dev/ttyS1 and ftdi_sio on two of QEMU's FTDI adapters, USB
// id usbser0 in the controller's port 1 as /dev/ttyUSB0 and usbser1 in port 2 as
// /dev/ttyUSB1, each ending in a ChardevTap on the host. The host's root
// is the guest's /host (read-only, virtio-9p), so commands run the build tree's own
// programs with the host's libraries. The guest's own folders hide the host's /run
// (the guest's runtime state and lock files are its own), /dev, /proc and /sys, and
// nothing else: its scratch space is /dev/shm, so a build tree under /tmp is seen. The
// guest's console takes one command per line (a POSIX shell's).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>

#include "tests/drivers/ChardevTap.h"
#include "tests/support/TempDir.h"

struct GuestCommand {
    bool bFinished = false; // the guest's shell said the command ended
    int nStatus = -1;
    std::string output; // the console's text up to the end marker
};

class GuestVm {
public:
    GuestVm();
    ~GuestVm();
    GuestVm(const GuestVm&) = delete;
    GuestVm& operator=(const GuestVm&) = delete;

    // Packs the initramfs, starts QEMU and waits for the guest's shell; false with a
    // reason in error (a missing tool, kernel or file names how to get it).
    bool Boot(std::string& error);

    // A host folder the guest sees at the same path (removed with the guest).
    std::string SharedFolder() const { return m_work ? m_work->Path() : std::string(); }
    // A copy of the host's file that every user of the guest can reach and run (the
    // build tree may lie in a home of mode 0700), removed with the guest; "" when it
    // cannot be made.
    std::string ForEveryUser(const std::string& path);

    // word as one word of a command line for the guest's shell.
    static std::string Quote(const std::string& word);

    ChardevTap& Uart() { return *m_uart; }
    ChardevTap& Usb() { return *m_usb; }
    ChardevTap& Usb2() { return *m_usb2; }

    // Sends one command line to the guest's shell; Finish waits for its end.
    void Start(const std::string& command);
    GuestCommand Finish(std::chrono::seconds timeout);
    GuestCommand Run(const std::string& command, std::chrono::seconds timeout);

    // Whether the command sent last has ended (its end marker came).
    bool Finished();
    // A command was sent and has not ended: the shell takes no other.
    bool Busy() { return m_bStarted && !Finished(); }
    // What the console showed since the command sent last.
    std::string Console() { return m_console->Text(); }

    // One QMP command (a JSON object); its reply line, "" when none came in time.
    std::string Qmp(const std::string& json, std::chrono::seconds timeout);
    // Waits for the QMP event name after the command sent last.
    bool QmpEvent(const std::string& name, std::chrono::seconds timeout);

private:
    bool StartQemu(const std::string& initrd, std::string& error);
    bool Connect(std::string& error);
    std::string LogTail();

    std::unique_ptr<TempDir> m_sockets;  // the sockets' folder (short paths)
    std::unique_ptr<TempDir> m_work;     // the initramfs and QEMU's own messages
    std::unique_ptr<TempDir> m_everyone; // copies that every user can reach (mode 0755, under /tmp)
    std::unique_ptr<ChardevTap> m_console, m_uart, m_usb, m_usb2, m_qmp;
    pid_t m_qemu = -1;
    bool m_bStarted = false;
};
