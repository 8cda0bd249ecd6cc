// The host's start-up beside a bare Qt Widgets window: each program is
// started again and again (in turn, so that a machine whose speed drifts
// weighs on both alike) and timed from its start to its exit right after
// its first frame is painted: `inventaire --first-frame` (the login page)
// and `inventaire_bare_window`. Prints the medians of the wall time and of
// the processor time (user + system, from wait4) and their ratios.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   inventaire_startup_benchmark [--runs=N] [--data=DIR] [--host=PATH] [--bare=PATH]
//
// --data=DIR (or INVENTAIRE_BENCH_DATA): a data set whose database.db is
// copied once into a temporary folder that the host is given as its data
// folder (the host never writes to DIR); without it, an empty temporary
// folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Times
{
    double wallMs = 0;
    double cpuMs = 0; // user + system of the program (and its threads)
};

double ms(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// Starts `arguments` (the program first), its output thrown away, and waits
// for its end; none when it could not start or did not exit with 0.
std::optional<Times> timeRun(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Times{std::chrono::duration<double, std::milli>(end - start).count(),
                 ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string option(int argc, char **argv, const char *name, const std::string &fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = std::max(1, std::atoi(option(argc, argv, "runs", "20").c_str()));
    const std::string host = option(argc, argv, "host", INVENTAIRE_HOST_PATH);
    const std::string bare = option(argc, argv, "bare", INVENTAIRE_BARE_WINDOW_PATH);
    const char *envData = std::getenv("INVENTAIRE_BENCH_DATA");
    const QString data = QString::fromStdString(option(argc, argv, "data", envData ? envData : ""));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "dossier temporaire impossible\n");
        return 1;
    }
    if (!data.isEmpty()) {
        const QString source = QDir(data).filePath(QStringLiteral("database.db"));
        if (!QFile::copy(source, folder.filePath(QStringLiteral("database.db")))) {
            std::fprintf(stderr, "copie impossible de %s\n", qPrintable(source));
            return 2;
        }
    }
    const std::vector<std::string> hostRun = {host, "--first-frame",
                                              "--data=" + folder.path().toStdString()};
    const std::vector<std::string> bareRun = {bare};

    // Once each before measuring: the files in the system's cache.
    for (int warm = 0; warm < 2; ++warm) {
        if (!timeRun(bareRun) || !timeRun(hostRun)) {
            std::fprintf(stderr, "un des programmes échoue : %s / %s\n", bare.c_str(), host.c_str());
            return 1;
        }
    }
    std::vector<double> hostWall, hostCpu, bareWall, bareCpu, wallRatios, cpuRatios;
    for (int run = 0; run < runs; ++run) {
        // In turn, each one first every other pair.
        std::optional<Times> h, b;
        if (run % 2 == 0) {
            b = timeRun(bareRun);
            h = timeRun(hostRun);
        } else {
            h = timeRun(hostRun);
            b = timeRun(bareRun);
        }
        if (!h || !b) {
            std::fprintf(stderr, "échec au passage %d\n", run + 1);
            return 1;
        }
        hostWall.push_back(h->wallMs);
        hostCpu.push_back(h->cpuMs);
        bareWall.push_back(b->wallMs);
        bareCpu.push_back(b->cpuMs);
        wallRatios.push_back(h->wallMs / b->wallMs);
        cpuRatios.push_back(h->cpuMs / b->cpuMs);
    }

    std::printf("Démarrage jusqu'à la première image (%d passages en alternance, médianes, %s%s)\n", runs,
                qgetenv("QT_QPA_PLATFORM").constData(), data.isEmpty() ? "" : ", jeu copié");
    std::printf("  %-36s %10s %14s\n", "", "réel (ms)", "processeur (ms)");
    std::printf("  %-36s %10.1f %14.1f\n", "fenêtre Qt nue", median(bareWall), median(bareCpu));
    std::printf("  %-36s %10.1f %14.1f\n", "inventaire, page de connexion", median(hostWall), median(hostCpu));
    std::printf("  %-36s %10.2f %14.2f\n", "rapport des médianes", median(hostWall) / median(bareWall),
                median(hostCpu) / median(bareCpu));
    std::printf("  %-36s %10.2f %14.2f\n", "médiane des rapports par paire", median(wallRatios),
                median(cpuRatios));
    return 0;
}
