// The second thread that takes a share of a batch: both threads run the task at once, and
// run() returns only when both are done, with what either threw.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

#include "SharedWork.h"

namespace {

// Waits at the latch for the other thread; false when it never comes.
bool meet(std::latch& both) {
    both.count_down();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!both.try_wait()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

class SharedWorkTest : public QObject {
    Q_OBJECT

private slots:
    void runsTheTaskOnBothThreadsAtOnce() {
        SharedWork work;
        for (int round = 0; round < 3; ++round) {  // the thread serves batch after batch
            std::latch both(2);
            std::atomic<int> met = 0;
            work.run([&] { met += meet(both) ? 1 : 0; });
            QCOMPARE(met.load(), 2);
        }
    }

    // Whichever thread throws, both shares run, run() waits for the other before it rethrows
    // (the task's state must not be used after run() has returned) and rethrows the thrower's.
    void rethrowsAfterBothAreDone_data() {
        QTest::addColumn<bool>("callerThrows");
        QTest::newRow("second thread throws") << false;
        QTest::newRow("calling thread throws") << true;
    }
    void rethrowsAfterBothAreDone() {
        QFETCH(bool, callerThrows);
        SharedWork work;
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> callerRan = false;
        std::atomic<bool> secondRan = false;
        std::atomic<bool> otherDone = false;
        const auto task = [&] {
            const bool onCaller = std::this_thread::get_id() == caller;
            (onCaller ? callerRan : secondRan) = true;
            if (onCaller == callerThrows)
                throw std::runtime_error(onCaller ? "caller" : "second");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            otherDone = true;
        };
        try {
            work.run(task);
            QFAIL("run() did not rethrow");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString(error.what()), QString(callerThrows ? "caller" : "second"));
        }
        QVERIFY(callerRan);
        QVERIFY(secondRan);
        QVERIFY(otherDone);
        std::atomic<int> runs = 0;
        work.run([&] { ++runs; });  // still serving
        QCOMPARE(runs.load(), 2);
    }
};

QTEST_GUILESS_MAIN(SharedWorkTest)
#include "tst_sharedwork.moc"
