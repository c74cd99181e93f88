#pragma once

#include <QProcess>
#include <QString>

// The test's side of the reset runner: one runner process, and with it one
// TGeneratorReset, for the whole life of this object.
class TResetProcess
{
public:
    TResetProcess();
    ~TResetProcess();
    TResetProcess(const TResetProcess &) = delete;
    TResetProcess &operator=(const TResetProcess &) = delete;

    // Index -1 asks for the full run.
    void Send(int index, const QString &path);
    // The reset's error message, or an empty string when it succeeded. When
    // no answer comes, a text in brackets says why: a crash or a timeout.
    QString Answer(int timeoutMs = 60000);
    // Whether Answer() would return at once.
    bool HasAnswered();
    QString Run(int index, const QString &path)
    {
        Send(index, path);
        return Answer();
    }

private:
    QProcess Runner;
};
