// A descriptor kept open in no process's descriptor table: sent over a socket of the
// simulator's own and not yet received. The program refuses a port that another
// process holds open; a parked descriptor holds the terminal without showing up.
#pragma once

class SimParking {
public:
    SimParking() = default;
    ~SimParking(); // closes a descriptor still parked
    SimParking(const SimParking&) = delete;
    SimParking& operator=(const SimParking&) = delete;

    // Makes the socket; false (errno set) when it cannot.
    bool Open();
    // Parks fd and closes the process's own copy; false (fd left open) when it cannot.
    bool Park(int fd);
    // The parked descriptor back in the process's table, or -1 when none is parked.
    int Unpark();

private:
    int m_ends[2] = {-1, -1}; // the descriptor travels from [1] to [0]
};
