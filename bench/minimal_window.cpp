// A minimal Qt Widgets window, linked against Qt Widgets alone: the
// reference that bench_startup measures the application's start and idle
// memory against. It says "frame" after its first paint on the way to the
// screen and "route" one pass of the event loop later, as the application
// does in bench_startup.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// The app window's size (VantoraScanner::kWidth and kHeight), repeated
// because this program must not link the app's code.
constexpr int kWidth = 400;
constexpr int kHeight = 820;

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class FirstPaintReporter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_framed && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->isVisible()) {
            m_framed = true;
            QTimer::singleShot(0, this, [this] {
                say("frame");
                QTimer::singleShot(0, this, [] { say("route"); });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_framed = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaintReporter reporter;
    app.installEventFilter(&reporter);
    QWidget window;
    window.resize(kWidth, kHeight);
    QLabel label(QStringLiteral("Hallo"), &window);
    window.show();
    return app.exec();
}
