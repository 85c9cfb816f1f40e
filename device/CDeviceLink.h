// The link to the programming device for the length of one run: it opens the port
// and sets its line to 1200 baud, 8 data bits, no parity, one stop bit, carries the
// two write operations every job rests on (a three-byte command frame, one data
// byte), the fatal error report, and the six device jobs. The link is one-way:
// nothing is ever read from the device.
#pragma once

#include "device/DeviceFacts.h"
#include "kernel/CString.h"
#include "kernel/WinTypes.h"

class CProgressCtrl;

// Send modes of SendImage; any value other than MODE_WRITE verifies.
constexpr int MODE_WRITE = 10;
constexpr int MODE_VERIFY = 20;

class CDeviceLink {
public:
    // Opens the port strPort exclusively and applies the line settings; every failure is
    // reported here, m_bOpen tells whether the link is ready. The panel names COM1 to
    // COM4; korvanto-cli COM1 to COM256 or a device's path (kernel/PortName.h). A COM name
    // opens the device it names on this system (PortDeviceName).
    CDeviceLink(CString strPort);
    // Closes the port if it was opened.
    ~CDeviceLink();

    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // One write of the frame LEAD_BYTE_1 LEAD_BYTE_2 code; 1 when the system took it.
    BOOL SendCommand(BYTE code);
    // One write of the byte b alone; 1 when the system took it.
    BOOL SendByte(BYTE b);
    // The report of every failure: the message, a line break and the system's text
    // for the last error, in a box with no owner, caption "Schwerer Fehler".
    void FatalError(CString strMessage);

    BOOL TransferTest(CProgressCtrl* pProgress);
    BOOL Erase(CProgressCtrl* pProgress);
    BOOL BlankTest(CProgressCtrl* pProgress);
    BOOL Write(CProgressCtrl* pProgress, CString strImagePath);
    BOOL Verify(CProgressCtrl* pProgress, CString strImagePath);
    BOOL SendImage(CProgressCtrl* pProgress, CString strImagePath, int nMode);
    BOOL WriteLockBits(CProgressCtrl* pProgress);

    BOOL m_bOpen;   // TRUE once the port is open and its settings are applied
    HANDLE m_hPort; // the port; INVALID_HANDLE_VALUE when opening failed
};
