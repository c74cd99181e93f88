#pragma once

#include <QString>

#include <atomic>
#include <thread>

// The clinic's program left open beside a reset: on a connection of its own,
// it inserts rows into clinica with the generator's next value and commits
// each one, again and again, until it is stopped. With rollbackEvery N, each
// Nth insert is cancelled instead, and its key left unused: the generator then
// keeps running ahead of the table.
class TInsertingProgram
{
public:
    explicit TInsertingProgram(const QString &databaseName, int rollbackEvery = 0);
    // Stops the inserts; a failure other than a duplicate key is raised by
    // Stop(), not here.
    ~TInsertingProgram();
    TInsertingProgram(const TInsertingProgram &) = delete;
    TInsertingProgram &operator=(const TInsertingProgram &) = delete;

    // Ends the inserts and raises std::runtime_error if one failed for any
    // reason but a duplicate key.
    void Stop();

    int Inserted() const { return InsertedRows; }
    // Inserts refused because the generator handed out a key already taken.
    int DuplicateKeys() const { return Duplicates; }

private:
    void InsertUntilStopped(const QString &databaseName, int rollbackEvery);

    std::atomic<bool> Stopping = false;
    std::atomic<int> InsertedRows = 0;
    std::atomic<int> Duplicates = 0;
    std::string Failure;
    std::thread Inserter;
};
