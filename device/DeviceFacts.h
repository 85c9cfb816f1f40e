// What the program knows of the programming device, each fact once. The link is one-way:
// the device answers nothing, so these are all the program goes by. The command frame,
// the command codes, the pauses the device needs after a command (counts of pacing waits
// of 1 ms, not times), the transfer test's stream and the chip's flash.
//
// The simulated device keeps its own copy (it never includes the program's code); a test
// holds the two side by side.
#pragma once

#include "kernel/WinTypes.h"

// A command frame, written in one write: the two lead bytes, then the command's code.
constexpr BYTE LEAD_BYTE_1 = 0xEB;
constexpr BYTE LEAD_BYTE_2 = 0x98;
constexpr DWORD FRAME_BYTES = 3;

// Byte 2 of a command frame.
constexpr BYTE CMD_TRANSFERTEST = 0x80; // then the transfer test's stream
constexpr BYTE CMD_ERASE = 0x12;        // then ERASE_WAITS
constexpr BYTE CMD_VERIFY = 0x08;       // then the bytes to compare (the blank test: 0xFF)
constexpr BYTE CMD_WRITE = 0x04;        // then the image
constexpr BYTE CMD_LOCKBITS = 0xE0;     // then LOCKBITS_WAITS

// One pacing wait lasts this long at least: a wait with this time-out on an event
// nothing signals.
constexpr DWORD PACING_WAIT_MS = 1;
// The pauses, in pacing waits.
constexpr int ERASE_WAITS = 250;    // after the erase frame
constexpr int LOCKBITS_WAITS = 250; // after the lock-bits frame
constexpr int IMAGE_WAITS = 30;     // after the last byte of write and verify

// The transfer test's stream: the bytes 1, 2, ... TRANSFERTEST_BYTES in rising order
// (0x00 is not sent).
constexpr int TRANSFERTEST_BYTES = 255;

// The chip's flash, from address 0: the blank test compares this many bytes with 0xFF,
// and an image longer than it does not fit.
constexpr DWORD FLASH_SIZE = 2048;
