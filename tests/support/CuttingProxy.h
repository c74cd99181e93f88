#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// A proxy on 127.0.0.1 in front of a loopback server that breaks the first
// connection over which the client sends a request holding a given text, as
// a network that fails in the middle of that request would. The text is
// seen only on a server that does not encrypt the wire (WireCrypt =
// Disabled). Connections before the cut, and after it unless it refuses
// them, pass unchanged.
class TCuttingProxy
{
public:
    enum class TCut {
        // The request never reaches the server; both sockets are closed.
        BeforeRequest,
        // The server receives the request and answers, and both sockets are
        // closed with the answer kept from the client.
        AfterAnswer,
        // The server answers, and the answer is kept from the client while
        // the connection stays open, until the client drops it.
        HoldAnswer,
    };

    // Raises std::runtime_error when it cannot listen. With refuseAfterCut it
    // stops listening at the cut, so that a reconnect is refused.
    TCuttingProxy(int serverPort, QByteArray marker, TCut cut, bool refuseAfterCut);
    ~TCuttingProxy();
    TCuttingProxy(const TCuttingProxy &) = delete;
    TCuttingProxy &operator=(const TCuttingProxy &) = delete;

    int Port() const { return ProxyPort; }
    // Whether the cut has happened: with AfterAnswer and HoldAnswer, once the
    // server has answered in full.
    bool HasCut() const { return Cut; }

private:
    struct TLink;

    void Run();
    // Both return false when the link is to be closed.
    bool FromClient(TLink &link);
    bool FromServer(TLink &link);
    void CutDone();

    const int ServerPort;
    const QByteArray Marker;
    const TCut Kind;
    const bool RefuseAfterCut;
    int Listener = -1;
    int ProxyPort = 0;
    int WakePipe[2] = {-1, -1};
    bool Armed = true; // only the proxy's thread reads and writes it
    std::atomic<bool> Cut = false;
    std::thread Thread;
};
