#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

// A helper program (a server the test starts) gets SIGTERM when the test's
// process dies, even by a crash or a sanitizer's abort: left running, it
// would keep CTest waiting for the test's output.
inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
