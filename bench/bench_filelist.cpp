// How the file list's refill and selection grow with the folder: 10,000 and 100,000 entries of
// tables, text files, subfolders and hidden files. Prints time per entry at both sizes; with
// the argument "figures", only the 100,000-entry folder's listing against its reading, as
// "key value" lines for bench-gui.py.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileListBox.h"
#include "FileMask.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Selections = 500;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Entry i of count, in an order unrelated to its name so that the listing comes unsorted: four
// in ten dBASE tables, two Paradox tables, two text files, a subfolder, a hidden file. Returns
// how many of them the mask "*.dbf;*.db" takes.
int makeFolder(const std::string& folder, int count) {
    if (::mkdir(folder.c_str(), 0755) != 0)
        std::exit((std::perror(folder.c_str()), 1));
    int tables = 0;
    for (int i = 0; i < count; ++i) {
        char name[64];
        const unsigned scrambled = static_cast<unsigned>(i) * 2654435761u;
        const char* prefix = i % 3 == 0 ? "Tab" : "tab";
        static constexpr const char* Kinds[] = {".dbf", ".DBF", ".dbf", ".Dbf", ".db",
                                                ".DB",  ".txt", ".TXT", "",     ""};
        const int kind = i % 10;
        std::snprintf(name, sizeof name, "%s%s%08x_%d%s", kind == 9 ? "." : "", prefix, scrambled,
                      i, Kinds[kind]);
        const std::string path = folder + '/' + name;
        if (kind == 8) {
            if (::mkdir(path.c_str(), 0755) != 0)
                std::exit((std::perror(path.c_str()), 1));
            continue;
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            std::exit((std::perror(path.c_str()), 1));
        ::close(fd);
        tables += kind < 6;
    }
    return tables;
}

// The folder read alone, for what the file system itself costs: readdir, each entry's kind as
// its record gives it, and the mask over the names of files.
double listingMs(const std::string& folder) {
    const Clock::time_point start = Clock::now();
    int regular = 0;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr)
        std::exit((std::perror(folder.c_str()), 1));
    while (const dirent* entry = ::readdir(stream))
        regular += entry->d_type == DT_REG && matchesFileMask(entry->d_name, "*.dbf;*.db");
    ::closedir(stream);
    const double elapsed = msSince(start);
    if (regular < 0)
        std::abort();
    return elapsed;
}

struct Figures {
    int entries = 0;
    int listed = 0;
    double refillMs = 0;   // setDirectory on an empty list
    double paintedMs = 0;  // and until the list has been laid out and painted
    double replaceMs = 0;  // setDirectory on the same folder, the full list cleared first
    double clearMs = 0;    // setDirectory to an empty folder from the full list
    double listingMs = 0;  // the folder read alone
    double selectUs = 0;   // one selection change and FileName()
};

Figures measure(TFileListBox& list, const std::string& folder, const std::string& empty,
                int entries, int expected, int rounds) {
    Figures figures;
    figures.entries = entries;
    const QString path = QFile::decodeName(folder.c_str());
    const QString emptyPath = QFile::decodeName(empty.c_str());
    std::vector<double> refill, painted, replace, clear, listing;
    for (int round = 0; round < rounds; ++round) {
        list.setDirectory(emptyPath);
        QApplication::processEvents();
        Clock::time_point start = Clock::now();
        list.setDirectory(path);
        refill.push_back(msSince(start));
        list.repaint();  // the layout of every row and a paint of the visible ones
        painted.push_back(msSince(start));

        start = Clock::now();
        list.setDirectory(path);
        replace.push_back(msSince(start));
        QApplication::processEvents();

        start = Clock::now();
        list.setDirectory(emptyPath);
        clear.push_back(msSince(start));
        listing.push_back(listingMs(folder));
    }
    list.setDirectory(path);
    QApplication::processEvents();
    figures.listed = list.count();
    if (figures.listed != expected)
        std::exit((std::fprintf(stderr, "listed %d, expected %d\n", figures.listed, expected), 1));
    figures.refillMs = median(refill);
    figures.paintedMs = median(painted);
    figures.replaceMs = median(replace);
    figures.clearMs = median(clear);
    figures.listingMs = median(listing);

    // Rows spread over the whole list, in an order that jumps about.
    std::size_t nameBytes = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Selections; ++i) {
        list.setCurrentRow(static_cast<int>((i * 7919LL) % figures.listed));
        nameBytes += list.FileName().size();
    }
    figures.selectUs = msSince(start) * 1000 / Selections;
    if (nameBytes == 0)
        std::exit((std::fprintf(stderr, "nothing was selected\n"), 1));
    return figures;
}

void print(const Figures& f) {
    const double perEntry = 1e6 / f.entries;  // ms per folder -> ns per entry
    std::printf("%9d %9d %11.1f %11.1f %11.1f %11.1f %11.1f %11.2f\n", f.entries, f.listed,
                f.refillMs, f.paintedMs, f.replaceMs, f.clearMs, f.listingMs, f.selectUs);
    std::printf("%9s %9s %11.0f %11.0f %11.0f %11.0f %11.0f   ns/entry\n", "", "",
                f.refillMs * perEntry, f.paintedMs * perEntry, f.replaceMs * perEntry,
                f.clearMs * perEntry, f.listingMs * perEntry);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char pattern[] = "/tmp/tabulix-filelist-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return (std::perror("mkdtemp"), 1);
    const std::string root = pattern;
    const std::string empty = root + "/empty";
    ::mkdir(empty.c_str(), 0755);

    TFileListBox list;
    list.setMask(QStringLiteral("*.dbf;*.db"));  // as the main window sets it
    list.resize(145, 131);
    list.show();
    QApplication::processEvents();

    if (argc == 2 && std::string_view(argv[1]) == "figures") {
        const std::string folder = root + "/n100000";
        const int expected = makeFolder(folder, 100000);
        const Figures figures = measure(list, folder, empty, 100000, expected, 5);
        std::printf("listed-ms %.2f\nread-ms %.2f\n", figures.paintedMs, figures.listingMs);
        list.setDirectory(QFile::decodeName(empty.c_str()));
        std::filesystem::remove_all(root);
        return 0;
    }

    std::printf("TFileListBox, mask *.dbf;*.db, medians; times in ms, selection in us\n");
    std::printf("%9s %9s %11s %11s %11s %11s %11s %11s\n", "entries", "listed", "refill",
                "+painted", "refill full", "to empty", "readdir", "select+name");
    std::vector<Figures> all;
    for (const int entries : {10000, 100000}) {
        const std::string folder = root + "/n" + std::to_string(entries);
        const Clock::time_point start = Clock::now();
        const int expected = makeFolder(folder, entries);
        std::fprintf(stderr, "made %d entries in %.0f ms\n", entries, msSince(start));
        all.push_back(measure(list, folder, empty, entries, expected, entries > 10000 ? 5 : 9));
        print(all.back());
        std::fflush(stdout);
        list.setDirectory(QFile::decodeName(empty.c_str()));
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(root);

    const double growth = (all[1].refillMs / all[1].entries) / (all[0].refillMs / all[0].entries);
    std::printf(
        "refill time per entry, 100,000 against 10,000: x%.2f "
        "(n log n: x%.2f, n^2: x10)\n",
        growth, std::log(100000.0) / std::log(10000.0));
    std::printf("selection, 100,000 against 10,000: x%.2f (constant: x1)\n",
                all[1].selectUs / all[0].selectUs);
    std::printf(
        "goal: 100,000 entries listed in well under 1 s -> %.0f ms refill, %.0f ms "
        "painted\n",
        all[1].refillMs, all[1].paintedMs);
    return 0;
}
