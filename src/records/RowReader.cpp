#include "RowReader.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "CheckSource.h"
#include "EngineError.h"
#include "PathParts.h"
#include "TableFile.h"
#include "paradox/ParadoxRows.h"
#include "xbase/XbaseRows.h"

namespace {

// Adds what a batch lost to the run's list, in record order; with strict, throws at the first.
void takeProblems(RowBatch& batch, ProblemList& lost, bool strict) {
    std::vector<CheckProblem> found = batch.problems.take();
    if (found.empty())
        return;
    if (strict) {
        const CheckProblem* first = &found.front();
        for (const CheckProblem& problem : found)
            if (problem.examples.front().record < first->examples.front().record)
                first = &problem;
        throw RowValueLost(first->code, first->examples.front());
    }
    lost.absorb(std::move(found));
}

// Hands on the decoded part of a batch, then decodes and hands on the rest part by part.
void deliver(RowBatch& batch, RecordDecoder& decoder, std::size_t columns, RowSink& sink,
             const RowReadOptions& options, RowReadResult& result, ProblemList& lost) {
    for (;;) {
        takeProblems(batch, lost, options.strict);
        const std::size_t rows = batch.partEnd - batch.partBegin;
        RowBatchView view;
        view.columnCount = columns;
        view.values = std::span<const FieldValue>(batch.values)
                          .subspan(batch.partBegin * columns, rows * columns);
        view.records = std::span<const std::uint64_t>(batch.records).subspan(batch.partBegin, rows);
        view.deleted = std::span<const std::uint8_t>(batch.deleted).subspan(batch.partBegin, rows);
        sink.rows(view);
        result.rows += rows;
        if (!batch.partsLeft())
            return;
        decoder.decode(batch);
    }
}

// One thread for the whole run of a table, decoding a batch at a time with its own decoder:
// a thread started for each batch would cost more than decoding a small one.
class DecodeWorker {
public:
    explicit DecodeWorker(RecordDecoder& decoder)
        : m_decoder(decoder), m_thread([this] { run(); }) {}
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;
    DecodeWorker(DecodeWorker&&) = delete;
    DecodeWorker& operator=(DecodeWorker&&) = delete;

    ~DecodeWorker() {
        {
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void start(RowBatch& batch) {
        {
            const std::scoped_lock lock(m_mutex);
            m_batch = &batch;
            m_done = false;
        }
        m_changed.notify_all();
    }

    // Waits for the batch started; gives what decoding it threw, if anything.
    [[nodiscard]] std::exception_ptr finish() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        return std::exchange(m_error, nullptr);
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_batch != nullptr || m_stopping; });
            if (m_batch == nullptr)
                return;
            RowBatch* batch = std::exchange(m_batch, nullptr);
            lock.unlock();
            std::exception_ptr error;
            try {
                m_decoder.decode(*batch);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            m_changed.notify_all();
        }
    }

    RecordDecoder& m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    RowBatch* m_batch = nullptr;
    bool m_done = true;
    bool m_stopping = false;
    std::exception_ptr m_error;
    std::thread m_thread;  // last: it starts once the rest is ready
};

// Two batches at a time: the first decoded on the worker while this thread reads and decodes
// the second; both handed on in record order. A table that fits one batch is decoded on this
// thread alone: starting a worker would cost a small table more than its decoding.
void pump(RecordFeed& feed, RecordDecoder& first, RecordDecoder& second, std::size_t columns,
          RowSink& sink, const RowReadOptions& options, RowReadResult& result, ProblemList& lost) {
    RowBatch one;
    RowBatch two;
    if (!feed.fill(one))
        return;
    if (!feed.fill(two)) {
        first.decode(one);
        deliver(one, first, columns, sink, options, result, lost);
        return;
    }
    DecodeWorker worker(first);
    for (bool pairFilled = true;; pairFilled = false) {
        if (!pairFilled) {
            one.clear();
            two.clear();
            if (!feed.fill(one))
                return;
        }
        worker.start(one);
        bool more = pairFilled;
        try {
            if (!pairFilled)
                more = feed.fill(two);
            if (more)
                second.decode(two);
        } catch (...) {
            (void)worker.finish();  // this thread's fault is the one reported
            throw;
        }
        if (const std::exception_ptr fault = worker.finish())
            std::rethrow_exception(fault);
        deliver(one, first, columns, sink, options, result, lost);
        if (!more)
            return;
        deliver(two, second, columns, sink, options, result, lost);
    }
}

}  // namespace

std::vector<ValueColumn> valueColumns(const TableFacts& facts) {
    return facts.format == TableFormat::Paradox ? paradoxValueColumns(facts)
                                                : xbaseValueColumns(facts);
}

RowReadResult readRowSources(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                             const RowReadOptions& options, RowSink& sink) {
    RowReadResult result;
    ProblemList damage;
    ProblemList lost;
    const std::size_t columns = valueColumns(facts).size();
    std::unique_ptr<RecordFeed> feed;
    std::unique_ptr<RecordDecoder> first;
    std::unique_ptr<RecordDecoder> second;
    if (facts.format == TableFormat::Paradox) {
        std::optional<std::uint32_t> checksum;
        feed = paradoxRecordFeed(facts, table, options, damage, checksum);
        first = paradoxRecordDecoder(facts, memo, checksum);
        second = paradoxRecordDecoder(facts, memo, checksum);
    } else {
        feed = xbaseRecordFeed(facts, table, options, result, damage);
        first = xbaseRecordDecoder(facts, memo, options.control.cancel);
        second = xbaseRecordDecoder(facts, memo, options.control.cancel);
    }
    pump(*feed, *first, *second, columns, sink, options, result, lost);
    if (options.control.progress)
        options.control.progress(table.size(), table.size());
    lost.absorb(damage.take());
    result.lost = lost.take();
    return result;
}

RowReadResult readRows(const TableFacts& facts, const RowReadOptions& options, RowSink& sink) {
    const CheckControl& control = options.control;
    try {
        const std::unique_ptr<CheckSource> table =
            openFileSource(facts.path, control.folder != nullptr ? control.folder->fd : NoFolder);
        TableFacts withMemo;
        const std::unique_ptr<CheckSource> memo = openMemoSource(facts, control, withMemo);
        return readRowSources(withMemo, *table, memo.get(), options, sink);
    } catch (const EngineError& error) {
        throw EngineError(error.fault(), facts.path);
    }
}
