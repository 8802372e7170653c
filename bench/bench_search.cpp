// The search screen with the largest answer, in the real window (offscreen):
// a search returning 9,999 registrations, from the Enter key in the search
// field to the first rows painted (request, the full-body log line, decoding,
// sorting, the list model and one paint of the window), against an
// in-process stand-in server on loopback. Next to it, the bare HTTP round
// trip of the same request made with HttpClient alone; the difference is
// the client's own share. Then the list is scrolled from top to bottom one
// screen at a time, and each repaint is timed as one frame. Prints medians.
#include "app_fixture.h"
#include "bench_support.h"
#include "custom_router.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_navbar.h"
#include "modules/search_result_model.h"
#include "modules/navigation_stack.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/search_page.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/guest_service.h"
#include "services/search_answer.h"
#include "states/search_model.h"
#include "vantora_scanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWarmUp = 2;
constexpr int kRuns = 12;
constexpr double kFrameBudgetMs = 16.0;

} // namespace

int main(int argc, char **argv)
{
    const Bench::WindowApp app(argc, argv);

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    server.addLargeEvent();
    const QString token = fixture.signInAs();
    const QString eventId = QString::fromLatin1(DemoState::largeEventId);
    locate<SearchModel>().setEventId(eventId);

    VantoraScanner window;
    window.resize(400, 820);
    window.show();
    Bench::spinUntil([&window] { return Bench::topNavbar(window) != nullptr; });
    QTest::mouseClick(Bench::topNavbar(window)->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    Bench::spinUntil([&window] { return Bench::topPage<SearchPage>(window) != nullptr; });
    SearchPage *page = Bench::topPage<SearchPage>(window);
    QLineEdit *field = named<SexyTextField>(page, "searchField")->lineEdit();
    QListView *list = named<QListView>(page, "resultList");

    const QString url = server.baseUrl() + GuestService::searchPath(eventId);
    const HttpHeaders headers{{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}};
    const QByteArray body = GuestService::searchBody(QString());
    qsizetype answerBytes = 0;

    std::vector<double> screenMs;
    std::vector<double> bareMs;
    std::vector<double> frameMs;
    std::vector<double> decodeMs;
    std::vector<double> sortMs;
    {
        Bench::ConsoleSilencer silence;
        // The opening search of the remembered event.
        Bench::spinUntil([page] { return page->resultModel()->rowCount() == 9999 && page->pendingSearches() == 0; });

        for (int i = 0; i < kWarmUp + kRuns; ++i) {
            bool shown = false;
            QElapsedTimer timer;
            const QMetaObject::Connection connection = QObject::connect(page, &SearchPage::resultsShown, page, [&] {
                // The rows reach the screen: one full paint of the window.
                window.repaint();
                shown = true;
            });
            timer.start();
            QTest::keyClick(field, Qt::Key_Return);
            Bench::spinUntil([&shown] { return shown; });
            const double screen = double(timer.nsecsElapsed()) / 1e6;
            QObject::disconnect(connection);
            if (page->resultModel()->rowCount() != 9999)
                qFatal("search listed %d rows", page->resultModel()->rowCount());

            timer.restart();
            const HttpReply reply = Async::waitFor(HttpClient::post(url, headers, body));
            const double bare = double(timer.nsecsElapsed()) / 1e6;
            if (reply.status != 200)
                qFatal("bare round trip failed: %d", reply.status);
            answerBytes = reply.body.size();

            // Parts of the client's share, on the same answer.
            timer.restart();
            QList<Guest> guests;
            readSearchItems(reply.body,
                            [&guests](simdjson::dom::object item) { guests.append(Guest::fromJson(item)); });
            const double decode = double(timer.nsecsElapsed()) / 1e6;
            timer.restart();
            const QList<SearchResultRow> rows = SearchPage::sortedRows(guests);
            const double sort = double(timer.nsecsElapsed()) / 1e6;
            if (rows.size() != 9999)
                qFatal("decoded %d guests", int(rows.size()));

            if (i >= kWarmUp) {
                screenMs.push_back(screen);
                bareMs.push_back(bare);
                decodeMs.push_back(decode);
                sortMs.push_back(sort);
            }
        }

        // Top to bottom, one screen per frame.
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(0);
        window.repaint();
        const int step = std::max(1, list->viewport()->height());
        for (int value = step; value < bar->maximum() + step; value += step) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(std::min(value, bar->maximum()));
            list->viewport()->repaint();
            frameMs.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        if (list->indexAt(QPoint(5, list->viewport()->height() - 5)).row() != 9998)
            qFatal("the scroll did not reach the last row");
    }

    const double screenMedian = Bench::median(screenMs);
    const double bareMedian = Bench::median(bareMs);
    const double worstFrame = *std::max_element(frameMs.begin(), frameMs.end());
    std::printf("bench_search: %d searches of 9,999 registrations (%.1f MB answer) in the real window (offscreen), "
                "server in-process on loopback\n",
                kRuns, double(answerBytes) / 1e6);
    std::printf("  Enter to first rows painted:      median %.1f ms (p90 %.1f ms)\n", screenMedian,
                Bench::percentile(screenMs, 0.9));
    std::printf("  bare round trip with HttpClient:  median %.1f ms (p90 %.1f ms)\n", bareMedian,
                Bench::percentile(bareMs, 0.9));
    std::printf("  client's own share per search:    %.1f ms (goal <= 100 ms)\n", screenMedian - bareMedian);
    std::printf("    of which decoding and reading the records: median %.1f ms; names and sorting: median %.1f ms\n",
                Bench::median(decodeMs), Bench::median(sortMs));
    std::printf("  scrolling top to bottom: %zu frames, median %.2f ms, worst %.2f ms (target: none over %.0f ms)\n",
                frameMs.size(), Bench::median(frameMs), worstFrame, kFrameBudgetMs);
    return 0;
}
