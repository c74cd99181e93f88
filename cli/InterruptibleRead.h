#pragma once

#include <QStringList>

#include <functional>
#include <optional>

// Runs read on a thread of its own, so that a termination signal need not
// wait for a standard input that may never end. Returns what read returned,
// or raises what it raised; empty when a signal came before this call saw
// read end. The thread may then still wait inside read, which must own what
// it uses, and the program has to end with EndProcessNow.
std::optional<QStringList> ReadUnlessInterrupted(const std::function<QStringList()> &read);
