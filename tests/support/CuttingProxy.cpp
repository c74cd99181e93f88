/*
 * Runs a loopback TCP proxy on its own thread that forwards bytes between each accepted client and
 * a fresh connection to the server. It watches the client's bytes for the marker, across read
 * boundaries, and acts on the first occurrence only. With BeforeRequest it drops that link before
 * the request is forwarded. Otherwise it forwards the request and then swallows the server's
 * answer until the server has been silent for AnswerQuiet, at which point the link is closed or,
 * for HoldAnswer, kept open. A single poll loop serves the listener, every link and a wake pipe,
 * and the destructor writes one byte to that pipe to stop the loop.
 */
#include "CuttingProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

// The server answers a request and whatever the client sent before it in a
// burst; once it has been silent this long after it, the answer is whole.
constexpr std::chrono::milliseconds AnswerQuiet{500};
// Each recv reads at most this many bytes.
constexpr int ChunkSize = 65536;

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int ConnectTo(int port)
{
    // A failed socket or connect returns -1, and Run then closes the accepted client.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

bool SendAll(int socket, const char *data, qsizetype size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
        // the test process.
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        // A send of zero bytes, or a failed one, ends the link.
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

struct TCuttingProxy::TLink {
    // Both sockets are owned by the link and closed when it is erased.
    int Client = -1;
    int Server = -1;
    QByteArray Tail; // the end of what the client sent, where a marker may begin
    // Set once the marker has passed on this link. From then on, the server's bytes are swallowed.
    bool AwaitingAnswer = false;
    // Set at the cut so a held link is not cut a second time.
    bool Holding = false;
    // Stays empty until the answer's first byte, so the silence before any answer does not count
    // toward AnswerQuiet.
    std::optional<TClock::time_point> LastAnswerByte;
};

TCuttingProxy::TCuttingProxy(int serverPort, QByteArray marker, TCut cut, bool refuseAfterCut)
    : ServerPort(serverPort), Marker(std::move(marker)), Kind(cut), RefuseAfterCut(refuseAfterCut)
{
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname reads back into address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // The checks short-circuit, so each step runs only if the one before it succeeded.
    if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(Listener, 16) != 0 ||
        ::getsockname(Listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(WakePipe, O_CLOEXEC) != 0) {
        if (Listener >= 0)
            ::close(Listener);
        throw std::runtime_error("the cutting proxy cannot listen on 127.0.0.1");
    }
    ProxyPort = ntohs(address.sin_port);
    // The thread starts last, once every descriptor it uses is set.
    Thread = std::thread([this] { Run(); });
}

TCuttingProxy::~TCuttingProxy()
{
    const char stop = 0;
    // Any byte on the pipe wakes poll and ends Run's loop.
    [[maybe_unused]] const ssize_t written = ::write(WakePipe[1], &stop, 1);
    // Joining before closing the pipe keeps the thread from polling closed descriptors.
    Thread.join();
    ::close(WakePipe[0]);
    ::close(WakePipe[1]);
    // CutDone may already have closed the listener and set it to -1.
    if (Listener >= 0)
        ::close(Listener);
}

void TCuttingProxy::Run()
{
    std::list<TLink> links;
    for (;;) {
        // Captured before the pass, because CutDone can close the listener mid-pass while watched
        // still has its slot.
        const bool listening = Listener >= 0;
        // The layout of watched is the pipe, then the listener if any, then each link's client and
        // server in list order. This lets the loop below walk links and slots in step.
        std::vector<pollfd> watched{{WakePipe[0], POLLIN, 0}};
        if (listening)
            watched.push_back({Listener, POLLIN, 0});
        for (const TLink &link : links)
            watched.insert(watched.end(), {{link.Client, POLLIN, 0}, {link.Server, POLLIN, 0}});
        ::poll(watched.data(), watched.size(), 50);
        if (watched[0].revents != 0)
            break;
        std::size_t at = listening ? 2 : 1;
        for (auto link = links.begin(); at < watched.size(); at += 2) {
            // Only a side with events is read, and a failed read on either side closes the link. A
            // hang-up shows as an event whose recv returns 0.
            bool open = (watched[at].revents == 0 || FromClient(*link)) &&
                        (watched[at + 1].revents == 0 || FromServer(*link));
            // Once the answer has been silent for AnswerQuiet, for example 500 ms after its last
            // byte, it is taken as whole and the cut happens.
            if (open && link->AwaitingAnswer && !link->Holding && link->LastAnswerByte &&
                TClock::now() - *link->LastAnswerByte >= AnswerQuiet) {
                CutDone();
                link->Holding = true;
                // AfterAnswer closes the link now. HoldAnswer keeps it open, still swallowing the
                // server's bytes until the client drops it.
                open = Kind == TCut::HoldAnswer;
            }
            if (open) {
                ++link;
            } else {
                ::close(link->Client);
                ::close(link->Server);
                // erase returns the next link, keeping the iterator in step with at.
                link = links.erase(link);
            }
        }
        // Re-checked because a cut in this pass may have closed the listener.
        if (listening && Listener >= 0 && watched[1].revents != 0) {
            const int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Each client gets its own server connection. If the server cannot be reached, the
            // client is closed.
            const int server = client >= 0 ? ConnectTo(ServerPort) : -1;
            if (server >= 0) {
                TLink &link = links.emplace_back();
                link.Client = client;
                link.Server = server;
            } else if (client >= 0) {
                ::close(client);
            }
        }
    }
    for (const TLink &link : links) {
        ::close(link.Client);
        ::close(link.Server);
    }
}

bool TCuttingProxy::FromClient(TLink &link)
{
    std::vector<char> buffer(ChunkSize);
    const ssize_t received = ::recv(link.Client, buffer.data(), buffer.size(), 0);
    if (received <= 0)
        return false;
    const QByteArray data(buffer.data(), received);
    // Joining the saved tail finds a marker that is split across two reads.
    const QByteArray seen = link.Tail + data;
    // Armed is cleared at the first marker on any link, so only one link is ever cut.
    if (Armed && seen.contains(Marker)) {
        Armed = false;
        if (Kind == TCut::BeforeRequest) {
            CutDone();
            // Returning before SendAll means the request never reaches the server, and Run closes
            // both sockets.
            return false;
        }
        link.AwaitingAnswer = true;
    }
    // Keeping one byte less than the marker is enough to catch a split marker, yet never repeats a
    // whole one. For a 5-byte marker, 4 bytes are kept.
    link.Tail = seen.right(Marker.size() - 1);
    return SendAll(link.Server, data.constData(), data.size());
}

bool TCuttingProxy::FromServer(TLink &link)
{
    std::vector<char> buffer(ChunkSize);
    const ssize_t received = ::recv(link.Server, buffer.data(), buffer.size(), 0);
    if (received <= 0)
        return false;
    // Each swallowed chunk restarts the quiet timer.
    if (link.AwaitingAnswer) {
        link.LastAnswerByte = TClock::now();
        return true;
    }
    return SendAll(link.Client, buffer.data(), received);
}

void TCuttingProxy::CutDone()
{
    // Cut is atomic because HasCut reads it from another thread.
    Cut = true;
    // Closing the listener makes later connects to the proxy's port fail.
    if (RefuseAfterCut) {
        ::close(Listener);
        Listener = -1;
    }
}
