#include "StandardDescriptors.h"

#include <initializer_list>

#include <fcntl.h>
#include <io.h>

namespace
{

bool InputClosed = false;
bool OutputClosed = false;

// A program of the window subsystem, or one started with a handle closed,
// has no handle behind the C library's descriptor.
bool IsClosed(int descriptor)
{
    return _get_osfhandle(descriptor) < 0;
}

} // namespace

void OpenClosedStandardDescriptors()
{
    for (const int descriptor : {0, 1, 2}) {
        if (!IsClosed(descriptor))
            continue;
        InputClosed = InputClosed || descriptor == 0;
        OutputClosed = OutputClosed || descriptor == 1;
        // _open() takes the lowest free descriptor, as open() does.
        _open("NUL", descriptor == 0 ? _O_RDONLY : _O_WRONLY);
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
    const int null = _open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (null >= 0) {
        _dup2(null, descriptor);
        _close(null);
    }
}
