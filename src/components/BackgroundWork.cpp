// Work that can take long, run off the window's thread with a progress bar and Cancel.
#include "BackgroundWork.h"

#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "Guarded.h"

namespace {
// Work that ends sooner shows no progress window at all: it would only flicker.
constexpr int ShowProgressAfterMs = 400;
// How often the bar follows the work: often enough to look smooth, rare enough to cost nothing.
constexpr int PollMs = 50;
// The bar's steps: QProgressDialog counts in int, the work in 64-bit byte counts.
constexpr int BarSteps = 1000;
}  // namespace

BackgroundWork::BackgroundWork(QWidget* window)
    : QObject(window), m_window(window), m_poll(new QTimer(this)) {
    m_poll->setInterval(PollMs);
    connect(m_poll, &QTimer::timeout, this, &BackgroundWork::showProgress);
}

BackgroundWork::~BackgroundWork() {
    if (m_thread == nullptr)
        return;
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

bool BackgroundWork::start(const QString& label, Work work, Done done, Undo undo) {
    if (running())
        return false;
    m_cancel = false;
    m_progressDone = 0;
    m_progressTotal = 0;
    m_text.clear();
    m_failure = nullptr;
    m_done = std::move(done);
    m_undo = std::move(undo);

    // A busy bar until the work says how much there is.
    m_dialog = new QProgressDialog(label, tr("Cancel"), 0, 0, m_window);
    m_dialog->setWindowTitle(m_window->window()->windowTitle());
    // The window keeps painting and moving, but takes no other command until this ends.
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(ShowProgressAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    connect(m_dialog, &QProgressDialog::canceled, this, &BackgroundWork::cancel);

    m_thread = QThread::create([this, work = std::move(work)] {
        WorkControl control;
        control.progress = [this](std::uint64_t partDone, std::uint64_t total) {
            m_progressDone = partDone;
            m_progressTotal = total;
        };
        control.cancel = &m_cancel;
        try {
            m_text = work(control);
        } catch (...) {
            m_failure = std::current_exception();
        }
    });
    connect(m_thread, &QThread::finished, this, &BackgroundWork::end);
    m_thread->start();
    m_poll->start();
    return true;
}

void BackgroundWork::cancel() {
    m_cancel = true;
    if (m_dialog)
        m_dialog->hide();
}

void BackgroundWork::showProgress() {
    if (!m_dialog || m_cancel)
        return;
    const std::uint64_t total = m_progressTotal;
    const std::uint64_t done = std::min<std::uint64_t>(m_progressDone, total);
    if (total == 0)
        return;
    m_dialog->setMaximum(BarSteps);
    m_dialog->setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) *
                                        BarSteps));
}

void BackgroundWork::end() {
    m_poll->stop();
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    const bool cancelled = m_cancel;
    Done done = std::exchange(m_done, {});
    Undo undo = std::exchange(m_undo, {});
    if (!cancelled) {
        if (m_failure)
            runGuarded([failure = m_failure] { std::rethrow_exception(failure); });
        else
            runGuarded([&] { done(m_text); });
    } else {
        if (!m_failure && undo)
            runGuarded(undo);
        emit this->cancelled();
    }
    emit finished();
}
