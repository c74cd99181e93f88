#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// For a program whose end a test times against a product budget. Under
// AddressSanitizer, LeakSanitizer scans the whole heap as the program
// exits; on a loaded machine that scan alone can take longer than the
// budget, which is about the program and not about the sanitizer. Only
// these timed runs give the scan up: the tests run in-process, and the
// untimed runs of the same programs, keep their leak checks.
namespace TimedExit
{

inline const QString SanitizerOptions = QStringLiteral("ASAN_OPTIONS");

// The sanitizer's options with the leak scan off; empty when the tests do
// not run under the sanitizer.
inline QString OptionsWithoutLeakScan(const QString &options)
{
    return options.isEmpty() ? QString() : options + QStringLiteral(":detect_leaks=0");
}

inline void LeaveOutLeakScan(QProcessEnvironment &environment)
{
    const QString options = OptionsWithoutLeakScan(environment.value(SanitizerOptions));
    if (!options.isEmpty())
        environment.insert(SanitizerOptions, options);
}

// The same as a "NAME=value" setting, or none.
inline QStringList LeakScanLeftOut()
{
    const QString options = OptionsWithoutLeakScan(qEnvironmentVariable("ASAN_OPTIONS"));
    return options.isEmpty() ? QStringList() : QStringList(SanitizerOptions + '=' + options);
}

} // namespace TimedExit
