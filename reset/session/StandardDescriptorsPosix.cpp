#include "StandardDescriptors.h"

#include <cerrno>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace
{

bool InputClosed = false;
bool OutputClosed = false;

bool IsClosed(int descriptor)
{
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

} // namespace

void OpenClosedStandardDescriptors()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (!IsClosed(descriptor))
            continue;
        InputClosed = InputClosed || descriptor == STDIN_FILENO;
        OutputClosed = OutputClosed || descriptor == STDOUT_FILENO;
        // open() takes the lowest free descriptor, and those below this one
        // are open by now. Without /dev/null there is nothing better to do.
        open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

bool StandardInputWasClosed()
{
    return InputClosed;
}

bool StandardOutputWasClosed()
{
    return OutputClosed;
}

void PointAtNullDevice(int descriptor)
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, descriptor);
        close(null);
    }
}
