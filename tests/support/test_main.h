#pragma once

#include "platform/async.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// Like QTEST_MAIN and QTEST_GUILESS_MAIN, but once the test object and its
// windows are gone, background tasks end the way they do when the
// application itself quits (Async::shutdown), before the application object
// goes. Without that, a task left waiting on a timer or a queued call would
// stay suspended for good and show up as leaked memory in the sanitizer run.
#define VANTORA_TEST_MAIN_WITH(ApplicationClass, TestObject)                                                 \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        ApplicationClass app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        int status = 0;                                                                                      \
        {                                                                                                    \
            TestObject tc;                                                                                   \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            status = QTest::qExec(&tc, argc, argv);                                                          \
        }                                                                                                    \
        Async::shutdown();                                                                                   \
        return status;                                                                                       \
    }

#define VANTORA_TEST_MAIN(TestObject) VANTORA_TEST_MAIN_WITH(QApplication, TestObject)
#define VANTORA_TEST_GUILESS_MAIN(TestObject) VANTORA_TEST_MAIN_WITH(QCoreApplication, TestObject)
