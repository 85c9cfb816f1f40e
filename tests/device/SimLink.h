// The program's end of the simulator's link, as a program opens and writes it.
#pragma once

#include <string>
#include <termios.h>
#include <vector>

// Opens path raw at speed; the descriptor, or -1.
int OpenLink(const std::string& path, speed_t speed = B1200);
// Writes all of bytes in one write; a test failure when fewer went.
void Send(int fd, const std::vector<unsigned char>& bytes);
