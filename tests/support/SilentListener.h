#pragma once

#include <QDeadlineTimer>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A socket on 127.0.0.1 that listens and never accepts: the kernel completes
// each connection, and nothing ever answers on it. An attach to it waits for
// the connect timeout.
class TSilentListener
{
public:
    TSilentListener() : Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto *generic = reinterpret_cast<sockaddr *>(&address);
        if (::bind(Socket, generic, length) == 0 && ::listen(Socket, 8) == 0 &&
            ::getsockname(Socket, generic, &length) == 0)
            Port = ntohs(address.sin_port);
    }
    ~TSilentListener() { ::close(Socket); }
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;

    // Whether a client has connected within timeoutMs: the listening socket
    // reads as ready once a connection waits in its queue, and since none is
    // ever accepted, it stays so. A program seen here has got as far as
    // waiting for the server's first answer, or is just about to.
    bool WaitForClient(int timeoutMs) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        pollfd waiting{Socket, POLLIN, 0};
        int ready = 0;
        // A signal to the test, a child's end for one, cuts a poll short.
        do
            ready = ::poll(&waiting, 1, static_cast<int>(deadline.remainingTime()));
        while (ready < 0 && errno == EINTR);
        return ready == 1 && (waiting.revents & POLLIN) != 0;
    }

    int Port = 0;

private:
    int Socket;
};
