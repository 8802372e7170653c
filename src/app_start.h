#pragma once

class QApplication;

// What the application does between creating its QApplication and building
// its window: name, theme, language, the day's log. main runs it, and so
// does the start-up benchmark, so that it measures the real start.
namespace AppStart {

void prepare(QApplication &app);

} // namespace AppStart
