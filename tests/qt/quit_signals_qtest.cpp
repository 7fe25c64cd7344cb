// SIGTERM, SIGHUP and SIGINT end the program from the event loop: the handler only wakes the
// loop, and the window's close runs later on the main thread, whichever thread took the signal.
#include <signal.h>

#include <QtTest>
#include <thread>

#include "app/qt/quit_signals.h"

namespace pelmora {

class QuitSignalsTest : public QObject {
    Q_OBJECT
  private slots:
    void eachSignalClosesFromTheEventLoop();
    void aSignalTakenByAnotherThreadClosesOnTheMainThread();
    void theDefaultActionsComeBackAfterwards();
};

void QuitSignalsTest::eachSignalClosesFromTheEventLoop() {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        int closes = 0;
        QuitSignals quit([&] { ++closes; });
        QVERIFY(quit.Installed());
        ::raise(sig);  // the handler runs before raise returns
        QCOMPARE(closes, 0);
        QTRY_COMPARE(closes, 1);
        ::raise(sig);
        QTRY_COMPARE(closes, 2);
    }
}

void QuitSignalsTest::aSignalTakenByAnotherThreadClosesOnTheMainThread() {
    std::thread::id closedOn;
    QuitSignals quit([&] { closedOn = std::this_thread::get_id(); });
    std::thread([] { ::raise(SIGTERM); }).join();
    QTRY_VERIFY(closedOn != std::thread::id());
    QVERIFY(closedOn == std::this_thread::get_id());
}

void QuitSignalsTest::theDefaultActionsComeBackAfterwards() {
    {
        QuitSignals quit([] {});
        struct sigaction sa {};
        ::sigaction(SIGTERM, nullptr, &sa);
        QVERIFY(sa.sa_handler != SIG_DFL);
        QuitSignals second([] {});
        QVERIFY2(!second.Installed(), "one owner of the signals at a time");
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction sa {};
        ::sigaction(sig, nullptr, &sa);
        QVERIFY(sa.sa_handler == SIG_DFL);
    }
}

}  // namespace pelmora

QTEST_GUILESS_MAIN(pelmora::QuitSignalsTest)
#include "quit_signals_qtest.moc"
