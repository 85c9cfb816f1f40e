// The device's end of the line, as the session reads it: a pseudo-terminal that the
// simulator shares with the program (SimPtyLink), or a serial port at the far end of
// a real line (SimPort).
#pragma once

#include <string>

class SimLine {
public:
    virtual ~SimLine() = default;

    // The descriptor the program's bytes are read from; non-blocking.
    virtual int Fd() const = 0;
    // The READY line once the line is set up.
    virtual std::string ReadyLine() const = 0;
    // Whether a read that ends (nothing but end of file or an error) means the line
    // has gone, as a port does when its adapter is unplugged.
    virtual bool EndsWhenClosed() const = 0;
    // The line settings the program applied, as "baud=B bits=N parity=P stop=N", and
    // whether they are the device's; false where they are out of the simulator's sight.
    virtual bool Settings(std::string& text, bool& wanted) const = 0;
    // Upkeep on every turn of the session; the time at which the line wants its
    // next turn, or a negative value for none.
    virtual double Upkeep(double nowMs) = 0;
};
