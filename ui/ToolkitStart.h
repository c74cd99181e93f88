#pragma once

#include <memory>

class QApplication;

// Creates the program's QApplication. Where the toolkit cannot start (no
// display, a display that cannot be reached, a missing platform plugin), Qt
// would abort the program with its own English text and a core dump; the
// program instead prints one Italian line on stderr that says why (on
// Windows, shows it in a box as well), and ends with status 1. argc must
// outlive the application.
std::unique_ptr<QApplication> StartToolkit(int &argc, char **argv);
