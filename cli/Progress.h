#pragma once

#include <QString>

#include <functional>

// A line on standard error that counts the databases done, rewritten in
// place, and a summary line at the end. Both appear only for a person
// watching: with more than one database, and a terminal on standard error.
class TProgress
{
public:
    explicit TProgress(int total);

    void Show(int done);
    // Runs write with the line taken off the screen, so that what it writes
    // to the same terminal stays clear of it.
    void WriteAbove(const std::function<void()> &write);
    void Finish(const QString &summaryLine);

private:
    void Draw();
    void Clear();

    const bool Wanted;
    const int Total;
    int Done = 0;
    bool OnScreen = false;
};
