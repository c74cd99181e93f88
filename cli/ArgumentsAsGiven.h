#pragma once

#include <QStringList>

// The arguments as the system gave them, a file name's bytes included; Qt's
// own list has each byte that is not UTF-8 as U+FFFD. Called once the
// application object exists.
QStringList ArgumentsAsGiven(int argc, char **argv);
