// tabulix-report: prints the structure of each table named on the command line or found in
// the folders named.
#include <malloc.h>

#include <string>
#include <vector>

#include "BuildInfo.h"
#include "EngineError.h"
#include "ExportRun.h"
#include "Options.h"
#include "PasswordSource.h"
#include "ReportRun.h"
#include "StandardStreams.h"

namespace {
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int TrimThreshold = 16 * 1024 * 1024;
}  // namespace

int main(int argc, char* argv[]) {
    // Freed memory stays with the process: the second thread of a walk would otherwise hand its
    // memory back after nearly every table and take page faults to get it again.
    ::mallopt(M_TRIM_THRESHOLD, TrimThreshold);
    StandardStreams streams;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    try {
        switch (parsed.action) {
            case ParsedOptions::Action::Help:
                streams.writeOutput(UsageText);
                streams.flush();
                return ExitOk;
            case ParsedOptions::Action::Version:
                streams.writeOutput("tabulix-report " + std::string(BuildInfo::Version) + "\n");
                streams.flush();
                return ExitOk;
            case ParsedOptions::Action::UsageError:
                streams.writeMessage(parsed.usageError);
                streams.writeError(UsageText);
                return ExitUsage;
            case ParsedOptions::Action::Run:
                break;
        }
        const Options& options = parsed.options;
        PasswordSource passwords = options.passwordFile
                                       ? PasswordSource::fromFile(*options.passwordFile)
                                       : PasswordSource::fromTerminal();
        if (options.exportFormat) {
            ExportRun exportRun(options, std::move(passwords), streams);
            exportRun.run();
            streams.flush();
            return exportRun.anyFailed() ? ExitFailed : ExitOk;
        }
        ReportRun run(options, std::move(passwords), streams);
        run.run();
        streams.flush();
        return run.anyFailed() ? ExitFailed : ExitOk;
    } catch (const ExportStopped&) {
        return ExitFailed;  // said already, with the table and the value
    } catch (const EngineError& error) {
        streams.writeMessage(error.fault(), error.tablePath());
        return ExitFailed;
    } catch (const std::exception& error) {
        streams.writeMessage(error.what());
        return ExitFailed;
    }
}
