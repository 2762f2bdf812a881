#pragma once

#include <stdlib.h>

#include <string>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QtGlobal>
#endif

// Sets an environment variable for a test. In a Qt program it goes through Qt, whose lock
// the test runner's watchdog thread also takes when it reads the environment: a plain
// setenv while that thread reads can crash it.
inline void SetTestEnvironment(const char* name, const std::string& value) {
#ifdef QT_CORE_LIB
    qputenv(name, QByteArray::fromStdString(value));
#else
    setenv(name, value.c_str(), 1);
#endif
}
