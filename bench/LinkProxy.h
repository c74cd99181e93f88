#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// bench/link-proxy.py in front of a server on 127.0.0.1, for the object's
// lifetime: a link that adds a round-trip time and counts round trips.
class TLinkProxy
{
public:
    // Raises std::runtime_error when the proxy does not come up. It ends by
    // itself after maxSeconds, whatever happens to this program.
    TLinkProxy(const QString &script, int serverPort, double roundTripMs, int maxSeconds);
    ~TLinkProxy();
    TLinkProxy(const TLinkProxy &) = delete;
    TLinkProxy &operator=(const TLinkProxy &) = delete;

    int Port() const { return ProxyPort; }
    // The round trips of every connection so far, the handshakes included.
    qint64 RoundTrips() const;

private:
    int ReadPort(const QString &fileName) const;

    QTemporaryDir Folder;
    QProcess Process;
    int ProxyPort = 0;
    int ControlPort = 0;
};
