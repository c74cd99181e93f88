#pragma once

#include <QString>

#include <stdexcept>

// The one error type of the program: it carries the text the user is shown.
class TError : public std::runtime_error
{
public:
    explicit TError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString Message() const { return QString::fromStdString(what()); }
};
