#pragma once

// Helpers of the GUI tests of the application shell: the real root window,
// the live navigation stack and what it shows.

#include "custom_router.h"
#include "modules/app_theme.h"
#include "modules/custom_navbar.h"
#include "modules/navigation_stack.h"
#include "modules/notice_route.h"
#include "modules/route.h"
#include "modules/sexy_textfield.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QTest>

#include <memory>

namespace ShellTest {

// How a text field is drawn (outline, fill, label), with its inner editor
// blanked out, so that a blinking cursor or a selection does not count.
inline QImage fieldLook(SexyTextField *field)
{
    QImage image = field->grab().toImage();
    QPainter painter(&image);
    painter.fillRect(field->lineEdit()->geometry(), Qt::magenta);
    painter.end();
    return image;
}

// The number of pixels of exactly this colour in an image.
inline int pixelsOf(const QImage &image, QColor colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

inline void installTheme()
{
    AppTheme::install(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

// The real application window, shown and active, as main shows it.
class Window
{
public:
    Window()
        : m_window(std::make_unique<VantoraScanner>())
    {
        m_window->show();
        m_window->activateWindow();
        (void)QTest::qWaitForWindowActive(m_window.get());
    }

    VantoraScanner *widget() const { return m_window.get(); }
    CustomAuthRouter *router() const { return m_window->router(); }
    NavigationStack *stack() const { return router()->navigationStack(); }

    // Waits until the router shows a stack again (after its indicator).
    bool waitForStack(int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([this] { return stack() != nullptr; }, timeoutMs);
    }

    // Waits until every transition of the stack has ended.
    bool waitForSettled(int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([this] { return stack() && !stack()->isTransitioning(); }, timeoutMs);
    }

    Route *top() const { return stack() ? stack()->topRoute() : nullptr; }

    // The screen of the topmost page route, unwrapped from its navigation bar.
    template<typename Page>
    Page *topPage() const
    {
        Route *page = stack() ? stack()->topPage() : nullptr;
        if (!page)
            return nullptr;
        QWidget *view = page->view();
        if (auto *navbar = qobject_cast<CustomNavbar *>(view))
            view = navbar->page();
        return qobject_cast<Page *>(view);
    }

    CustomNavbar *topNavbar() const
    {
        Route *route = top();
        return route ? qobject_cast<CustomNavbar *>(route->view()) : nullptr;
    }

    QList<NoticeRoute *> notices() const
    {
        QList<NoticeRoute *> found;
        if (!stack())
            return found;
        for (Route *route : stack()->routes()) {
            if (auto *notice = qobject_cast<NoticeRoute *>(route))
                found << notice;
        }
        return found;
    }

private:
    std::unique_ptr<VantoraScanner> m_window;
};

} // namespace ShellTest
