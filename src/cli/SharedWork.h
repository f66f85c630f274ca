// A second thread that shares out the work of a batch with the calling thread: a folder walk
// spends most of its time in system calls and header parsing that two cores do side by side.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class SharedWork {
public:
    SharedWork();
    ~SharedWork();
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    // Runs task on the calling thread and on the second thread at once, and returns when both
    // are done. task takes its own share (from a shared counter, say) and must be safe to run
    // twice side by side. Rethrows what the calling thread's run threw, else what the second
    // thread's threw.
    void run(const std::function<void()>& task);

private:
    void serve(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    const std::function<void()>* m_task = nullptr;  // the second thread's share, while set
    std::exception_ptr m_error;
    std::jthread m_thread;  // last: it starts once the rest is there
};
