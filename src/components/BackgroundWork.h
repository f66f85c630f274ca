// Work that can take long, run off the window's thread with a progress bar and Cancel.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class QThread;
class QTimer;
class QWidget;

// What the work is handed: where to say how far it is (called now and then from its thread),
// and the flag that asks it to stop soon.
struct WorkControl {
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

class BackgroundWork : public QObject {
    Q_OBJECT

public:
    // Runs on a thread of its own: touches no widget and returns its text.
    using Work = std::function<std::string(const WorkControl& control)>;
    // Runs on the window's thread with the text the work returned.
    using Done = std::function<void(const std::string& text)>;
    // Runs on the window's thread when the work ended well after it was cancelled, too late
    // to stop it: takes back what the work made.
    using Undo = std::function<void()>;

    // Shown over window, which stays responsive while the work runs.
    explicit BackgroundWork(QWidget* window);
    // Cancels whatever still runs and waits for it.
    ~BackgroundWork() override;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts the work; a progress window with Cancel comes up over the window unless the work
    // ends first. Afterwards done gets the text; a failure goes to the application's error
    // handler; once cancelled, nothing happens at all. False while earlier work still runs.
    bool start(const QString& label, Work work, Done done, Undo undo = {});
    bool running() const { return m_thread != nullptr; }
    // Asks the work to stop; its result, whatever it is, is dropped.
    void cancel();

    // The progress window of the work that runs, for tests and the screenshots.
    QProgressDialog* progressWindow() const { return m_dialog; }

signals:
    // After done ran, the failure was shown or the cancelled work ended.
    void finished();
    // The work was cancelled and has ended; just before finished().
    void cancelled();

private:
    void showProgress();
    void end();

    QWidget* m_window;
    QThread* m_thread = nullptr;
    QPointer<QProgressDialog> m_dialog;
    QTimer* m_poll;
    Done m_done;
    Undo m_undo;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::uint64_t> m_progressDone{0};
    std::atomic<std::uint64_t> m_progressTotal{0};
    // Written by the work's thread before it ends, read after it ended.
    std::string m_text;
    std::exception_ptr m_failure;
};
