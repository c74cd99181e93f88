#pragma once

#include <QList>
#include <QString>

// A private server on 127.0.0.1 holding a bench database, and how to measure
// the reset against it.
struct TLinkSetup {
    QString ProxyScript; // bench/link-proxy.py
    int ServerPort = 0;
    QString DatabaseFile; // the path as the server sees it
    int Rows = 0;         // rows per table of that database
    int Runs = 0;
    int ProxySeconds = 0; // each proxy's own time limit
};

// Times a full run of the reset, seven single resets, the floor and isql-fb
// through a proxy that adds each round-trip time in turn, counts their round
// trips, and breaks the reset of one table down into its calls to the server.
// Prints the tables.
void RunLinkBench(const TLinkSetup &setup, const QList<double> &roundTripsMs);
