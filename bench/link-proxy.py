#!/usr/bin/env python3
"""A slow link on loopback, for measuring a client against a local server.

Forwards TCP connections from 127.0.0.1:LISTEN to 127.0.0.1:TARGET. Every
chunk is held back for half the round-trip time in each direction, so each
exchange between client and server costs one round trip, and a new
connection costs one more before its first byte passes, as TCP's handshake
does. The proxy counts round trips per connection: the connection itself,
then every burst from the client that the server answers.

Counts are printed when the proxy ends and on SIGUSR1, one line per
connection and a total. A program can also read the running total: each
connection to the control port gets one line, "ROUND_TRIPS CONNECTIONS", and
is closed. The proxy ends by itself after --max-seconds, and on SIGTERM or
SIGINT.

Threads, not asyncio: time.sleep() keeps to the delay within a tenth of a
millisecond, where an event loop's timers overshoot by up to a millisecond
per chunk, a tenth of a 10 ms link. Nothing listens or connects beyond
127.0.0.1.
"""

import argparse
import queue
import selectors
import signal
import socket
import sys
import threading
import time

LOOPBACK = "127.0.0.1"
CHUNK = 65536


class Connection:
    def __init__(self, number):
        self.number = number
        self.round_trips = 1  # the handshake
        self.bytes_up = 0
        self.bytes_down = 0
        self.awaiting_answer = False
        self.open = True


class Link:
    def __init__(self, target_port, round_trip_seconds):
        self.target_port = target_port
        self.round_trip = round_trip_seconds
        self.connections = []
        self.lock = threading.RLock()  # the SIGUSR1 report may interrupt a holder

    def totals(self):
        with self.lock:
            return sum(c.round_trips for c in self.connections), len(self.connections)

    def report(self, out=sys.stdout):
        with self.lock:
            for c in self.connections:
                state = "open" if c.open else "closed"
                print(f"connection {c.number}: {c.round_trips} round trips, "
                      f"{c.bytes_up} bytes up, {c.bytes_down} bytes down, {state}", file=out)
        round_trips, connections = self.totals()
        print(f"total: {round_trips} round trips over {connections} connections",
              file=out, flush=True)

    def client_sent(self, connection, size):
        with self.lock:
            connection.bytes_up += size
            connection.awaiting_answer = True

    def server_sent(self, connection, size):
        with self.lock:
            connection.bytes_down += size
            if connection.awaiting_answer:
                connection.round_trips += 1
                connection.awaiting_answer = False

    def serve(self, client):
        with self.lock:
            connection = Connection(len(self.connections) + 1)
            self.connections.append(connection)
        try:
            server = socket.create_connection((LOOPBACK, self.target_port))
        except OSError:
            client.close()
            with self.lock:
                connection.open = False
            return
        for end in (client, server):
            end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The client's first bytes wait for the handshake's round trip.
        time.sleep(self.round_trip)
        pumps = [
            threading.Thread(target=self.pump, daemon=True,
                             args=(client, server, lambda n: self.client_sent(connection, n))),
            threading.Thread(target=self.pump, daemon=True,
                             args=(server, client, lambda n: self.server_sent(connection, n))),
        ]
        for pump in pumps:
            pump.start()
        for pump in pumps:
            pump.join()
        client.close()
        server.close()
        with self.lock:
            connection.open = False

    def pump(self, source, target, count):
        """Copies one direction, each chunk half a round trip late, in order."""
        chunks = queue.Queue()

        def deliver():
            while True:
                due, data = chunks.get()
                time.sleep(max(0.0, due - time.monotonic()))
                try:
                    if data is None:
                        target.shutdown(socket.SHUT_WR)
                        return
                    target.sendall(data)
                except OSError:
                    return

        delivery = threading.Thread(target=deliver, daemon=True)
        delivery.start()
        while True:
            try:
                data = source.recv(CHUNK)
            except OSError:
                data = b""
            if data:
                count(len(data))
            chunks.put((time.monotonic() + self.round_trip / 2, data or None))
            if not data:
                break
        delivery.join()


def listener(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((LOOPBACK, port))
    sock.listen(16)
    return sock


def write_port(path, sock):
    if path:
        with open(path, "w", encoding="ascii") as out:
            print(sock.getsockname()[1], file=out)


def run(options):
    link = Link(options.target_port, options.round_trip_ms / 1000)
    proxy = listener(options.listen_port)
    control = listener(0)
    write_port(options.port_file, proxy)
    write_port(options.control_port_file, control)

    stop = threading.Event()
    for ending in (signal.SIGTERM, signal.SIGINT):
        signal.signal(ending, lambda *_: stop.set())
    signal.signal(signal.SIGUSR1, lambda *_: link.report())

    selector = selectors.DefaultSelector()
    selector.register(proxy, selectors.EVENT_READ)
    selector.register(control, selectors.EVENT_READ)
    deadline = time.monotonic() + options.max_seconds
    while not stop.is_set():
        left = deadline - time.monotonic()
        if left <= 0:
            print(f"link-proxy: ending after {options.max_seconds:g} s", file=sys.stderr)
            break
        for key, _ in selector.select(min(left, 0.2)):
            sock, _ = key.fileobj.accept()
            if key.fileobj is control:
                with sock:
                    round_trips, connections = link.totals()
                    sock.sendall(f"{round_trips} {connections}\n".encode())
            else:
                threading.Thread(target=link.serve, args=(sock,), daemon=True).start()
    link.report()


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target-port", type=int, required=True,
                        help="the server's port on 127.0.0.1")
    parser.add_argument("--listen-port", type=int, default=0,
                        help="the proxy's port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--round-trip-ms", type=float, required=True,
                        help="the round-trip time the link adds")
    parser.add_argument("--max-seconds", type=float, required=True,
                        help="the proxy ends by itself after this long")
    parser.add_argument("--port-file", help="where to write the proxy's port")
    parser.add_argument("--control-port-file", help="where to write the control port")
    options = parser.parse_args()
    if options.round_trip_ms < 0 or options.max_seconds <= 0:
        parser.error("the round-trip time must be >= 0 and the time limit > 0")
    return options


if __name__ == "__main__":
    run(parse_options())
