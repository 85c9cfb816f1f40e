/*
 * Keeps one descriptor in flight on a Unix datagram socket pair. Park sends it with SCM_RIGHTS
 * from end [1] and closes the local copy. Unpark receives it at end [0] without blocking. Open
 * must come first: until then both ends are -1, so Park and Unpark fail.
 */
#include "sim/SimParking.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One byte of data carries the descriptor; its control buffer.
struct Message {
    char data = 0;
    iovec iov{&data, 1};
    // Aligned for cmsghdr so CMSG_FIRSTHDR yields a usable header; CMSG_SPACE sizes it for exactly
    // one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};

    Message() {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
};

} // namespace

SimParking::~SimParking() {
    for (int fd : m_ends)
        if (fd >= 0)
            close(fd);
}

bool SimParking::Open() {
    return socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_ends) == 0;
}

bool SimParking::Park(int fd) {
    Message m;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&m.msg);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cmsg), &fd, sizeof(int));
    // Only when the one data byte is sent is the descriptor in flight, so only then is the local
    // copy closed.
    const bool ok = m_ends[1] >= 0 && sendmsg(m_ends[1], &m.msg, 0) == 1;
    if (ok)
        close(fd);
    return ok;
}

int SimParking::Unpark() {
    Message m;
    // With nothing parked, MSG_DONTWAIT returns at once instead of blocking.
    if (m_ends[0] < 0 || recvmsg(m_ends[0], &m.msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) != 1)
        return -1;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&m.msg);
    if (cmsg == nullptr || cmsg->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(cmsg), sizeof(int));
    return fd;
}
