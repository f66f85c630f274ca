#include "RowReader.h"

#include <future>
#include <memory>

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

// Two batches at a time: the first decoded on a thread of its own while this thread reads
// and decodes the second; both handed on in record order.
void pump(RecordFeed& feed, RecordDecoder& first, RecordDecoder& second, std::size_t columns,
          RowSink& sink, const RowReadOptions& options, RowReadResult& result, ProblemList& lost) {
    RowBatch one;
    RowBatch two;
    for (;;) {
        one.clear();
        two.clear();
        if (!feed.fill(one))
            return;
        auto decoded = std::async(std::launch::async, [&] { first.decode(one); });
        bool more = false;
        try {
            more = feed.fill(two);
            if (more)
                second.decode(two);
        } catch (...) {
            decoded.wait();
            throw;
        }
        decoded.get();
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
