/*
 * Runs the deep check of one table: opens its bytes and those of its memo file, passes both to the
 * checker for its format, then adds the problems found in companion files. checkTable opens the
 * files and goes through checkTableSources, which works on any bytes. Stale indexes are added only
 * in checkTable, so a check over bytes at hand doesn't report them.
 */
#include "TableCheck.h"

#include <memory>

#include "CheckSource.h"
#include "CompanionCheck.h"
#include "EngineError.h"
#include "paradox/ParadoxCheck.h"
#include "PathParts.h"
#include "TableFile.h"
#include "xbase/XbaseCheck.h"

CheckResult checkTableSources(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                              const CheckControl& control) {
    // Every format but Paradox goes to the xBase checker, so a new format needs its own branch
    // here.
    CheckResult result = facts.format == TableFormat::Paradox
                             ? checkParadox(facts, table, memo, control)
                             : checkXbase(facts, table, memo, control);
    addStaleVal(facts, result);
    return result;
}

std::unique_ptr<CheckSource> openMemoSource(const TableFacts& facts, const CheckControl& control,
                                            TableFacts& withMemo) {
    const int folderFd = control.folder != nullptr ? control.folder->fd : NoFolder;
    withMemo = facts;
    if (facts.files.memo && !facts.files.memo->found && facts.format == TableFormat::Xbase) {
        // A FoxPro table (by its index) may keep a dBASE memo file, and the other way round.
        const auto beside = findCompanionFiles(
            facts.path, control.folder != nullptr ? &control.folder->names : nullptr);
        // No break after a match: with both files present, .dbt is taken first and .fpt then
        // replaces it.
        for (const char* extension : {".dbt", ".fpt"}) {
            if (const auto found = beside.find(extension); found != beside.end())
                withMemo.files.memo = MemoFileFacts{std::string(fileNameOf(found->second)), true};
        }
    }
    if (withMemo.files.memo && withMemo.files.memo->found) {
        try {
            return openFileSource(pathInFolder(folderOf(facts.path), withMemo.files.memo->name),
                                  folderFd);
        } catch (const EngineError&) {
            // Gone or unreadable since the table was opened: read as missing.
        }
    }
    // withMemo may still say found here, when the file was there but would not open.
    return nullptr;
}

CheckResult checkTable(const TableFacts& facts, const CheckControl& control) {
    const int folderFd = control.folder != nullptr ? control.folder->fd : NoFolder;
    try {
        const std::unique_ptr<CheckSource> table = openFileSource(facts.path, folderFd);
        TableFacts withMemo;
        const std::unique_ptr<CheckSource> memo = openMemoSource(facts, control, withMemo);
        // Takes withMemo, not facts, so the checker sees a memo file found under the other
        // extension.
        CheckResult result = checkTableSources(withMemo, *table, memo.get(), control);
        addStaleIndexes(facts, folderFd, result);
        return result;
    } catch (const EngineError& error) {
        // Keeps the fault but names the table's path; CheckCancelled is no EngineError and passes
        // through unchanged.
        throw EngineError(error.fault(), facts.path);
    }
}
