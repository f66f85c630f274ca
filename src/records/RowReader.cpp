#include "RowReader.h"

#include <array>
#include <condition_variable>
#include <deque>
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

// Batches on their way at once: while this thread hands one on, the worker decodes the next
// and a third waits, so that neither thread waits for the other as long as there is work.
constexpr std::size_t BatchesInFlight = 3;

// A batch and how far it is on its way.
struct Slot {
    enum class State { Waiting, Decoding, Decoded };
    RowBatch batch;
    State state = State::Decoded;
    std::exception_ptr error;  // what decoding it threw
};

// Decodes waiting batches on a thread of its own, for the whole run of a table (a thread
// started for each batch would cost more than decoding a small one), oldest first. The calling
// thread may take a waiting batch to decode itself rather than wait.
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

    // A filled batch, to be decoded.
    void post(Slot& slot) {
        {
            const std::scoped_lock lock(m_mutex);
            slot.state = Slot::State::Waiting;
            slot.error = nullptr;
            m_waiting.push_back(&slot);
        }
        m_changed.notify_all();
    }

    // Decodes the batches on this thread with decoder, oldest first, until slot is decoded; then
    // waits for it if the worker has it.
    void finish(Slot& slot, RecordDecoder& decoder) {
        std::unique_lock lock(m_mutex);
        while (slot.state != Slot::State::Decoded) {
            if (m_waiting.empty()) {
                m_changed.wait(lock);
                continue;
            }
            decodeOldest(lock, decoder);
        }
    }

private:
    // Takes the oldest waiting batch and decodes it with the lock let go meanwhile.
    void decodeOldest(std::unique_lock<std::mutex>& lock, RecordDecoder& decoder) {
        Slot* slot = m_waiting.front();
        m_waiting.pop_front();
        slot->state = Slot::State::Decoding;
        lock.unlock();
        std::exception_ptr error;
        try {
            decoder.decode(slot->batch);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot->error = error;
        slot->state = Slot::State::Decoded;
    }

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
            if (m_stopping)
                return;
            decodeOldest(lock, m_decoder);
            m_changed.notify_all();
        }
    }

    RecordDecoder& m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot*> m_waiting;  // filled, not yet taken: oldest first
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once the rest is ready
};

// Batches read in record order, decoded on both threads, handed on in record order. A table
// that fits one batch is decoded on this thread alone: starting the worker would cost a small
// table more than its decoding.
void pump(RecordFeed& feed, RecordDecoder& mine, RecordDecoder& theirs, std::size_t columns,
          RowSink& sink, const RowReadOptions& options, RowReadResult& result, ProblemList& lost) {
    static_assert(BatchesInFlight >= 2);
    std::array<Slot, BatchesInFlight> slots;
    if (!feed.fill(slots[0].batch))
        return;
    if (!feed.fill(slots[1].batch)) {
        mine.decode(slots[0].batch);
        deliver(slots[0].batch, mine, columns, sink, options, result, lost);
        return;
    }
    DecodeWorker worker(theirs);  // after the slots: stopped before they go
    worker.post(slots[0]);
    worker.post(slots[1]);
    // Batches posted and handed on so far; the slots take them in turn.
    std::size_t posted = 2;
    std::size_t handed = 0;
    auto refill = [&] {
        Slot& slot = slots[posted % slots.size()];
        slot.batch.clear();
        if (feed.fill(slot.batch)) {
            worker.post(slot);
            ++posted;
            return true;
        }
        return false;
    };
    bool more = true;
    while (more && posted < slots.size()) more = refill();
    for (; handed < posted; ++handed) {
        Slot& slot = slots[handed % slots.size()];
        worker.finish(slot, mine);
        if (slot.error)
            std::rethrow_exception(slot.error);
        deliver(slot.batch, mine, columns, sink, options, result, lost);
        if (more)
            more = refill();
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
