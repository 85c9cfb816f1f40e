// The real application and panel for a probe program that a shell test drives: what the
// probe is told of, from the messages the panel's windows get.
#pragma once

#include <functional>

#include "ui/testing/TestSeams.h"

struct PanelProbeEvents {
    // The panel is open: its small icon was set, 500 ms ago, so it is on the screen.
    std::function<void(HWND hDlg)> onOpen;
    // A run starts (the bar is shown, nCmdShow SW_SHOW) or ends (hidden).
    std::function<void(HWND hProgress, WPARAM nCmdShow)> onRun;
    // Every other message.
    std::function<void(const SpiedMessage&)> onMessage;
};

// Runs the application with argc and argv, then prints "EXIT n"; returns n.
int RunPanelProbe(int argc, char** argv, PanelProbeEvents events);
