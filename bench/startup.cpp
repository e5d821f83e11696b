// Start-up of the app against a plain Qt Widgets window, under an X server (Xvfb): the time
// from launch to the map event of the first window, then, once the window has settled, the
// web-engine processes and the PSS of the whole process tree, and how often a top-level window
// was mapped again meanwhile (a window made anew maps again).
//   bench_startup [--runs N] [--settle MS] NAME=COMMAND ...
// Each COMMAND runs through /bin/sh; the runs of the commands alternate.
#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    std::vector<double> mapMs, pssMiB, webProcesses, remaps;
};

// Parent of each process, from /proc.
std::map<int, int> parents() {
    std::map<int, int> result;
    DIR* proc = opendir("/proc");
    if (!proc) return result;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The name in parentheses may hold spaces: the fields after it start at the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid;
        rest >> state >> ppid;
        result[pid] = ppid;
    }
    closedir(proc);
    return result;
}

std::vector<int> tree(int root) {
    const auto p = parents();
    std::vector<int> result{root};
    for (size_t i = 0; i < result.size(); ++i)
        for (const auto& [pid, ppid] : p)
            if (ppid == result[i]) result.push_back(pid);
    return result;
}

std::string comm(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

long pssKiB(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (f >> key) {
        if (key == "Pss:") {
            f >> value;
            return value;
        }
        f.ignore(1 << 20, '\n');
    }
    return 0;
}

// Counts the MapNotify events of top-level windows that are not override-redirect until
// `deadline`, or until the first one when `untilFirst`.
int countMaps(Display* display, Clock::time_point deadline, bool untilFirst) {
    const int fd = ConnectionNumber(display);
    int maps = 0;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                ++maps;
                if (untilFirst) return maps;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return maps;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, int(left));
    }
}

void stop(pid_t child) {
    // The shell runs the command in its process group: end all of it.
    kill(-child, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(10000);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10, settleMs = 3000;
    std::vector<std::pair<std::string, std::string>> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (a == "--settle" && i + 1 < argc) {
            settleMs = std::atoi(argv[++i]);
        } else if (const auto eq = a.find('='); eq != std::string::npos) {
            commands.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        }
    }
    if (commands.empty()) {
        std::fprintf(stderr, "usage: bench_startup [--runs N] [--settle MS] NAME=COMMAND ...\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display (run it under xvfb-run)\n");
        return 1;
    }
    // Top-level windows are children of the root: their map events come to it.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    std::map<std::string, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        for (const auto& [name, command] : commands) {
            XSync(display, True);  // drop what earlier runs left
            const auto start = Clock::now();
            const pid_t child = fork();
            if (child == 0) {
                setpgid(0, 0);
                execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char*)nullptr);
                _exit(127);
            }
            setpgid(child, child);
            const bool mapped = countMaps(display, start + std::chrono::seconds(20), true) > 0;
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!mapped) {
                std::fprintf(stderr, "%s: no window mapped within 20 s\n", name.c_str());
                stop(child);
                continue;
            }
            // A window that Qt makes anew maps again, with a new id.
            const int remaps =
                countMaps(display, Clock::now() + std::chrono::milliseconds(settleMs), false);
            long pss = 0;
            int web = 0;
            for (int pid : tree(child)) {
                pss += pssKiB(pid);
                if (comm(pid).rfind("QtWebEngine", 0) == 0) ++web;
            }
            stop(child);
            Figures& f = figures[name];
            f.mapMs.push_back(ms);
            f.pssMiB.push_back(pss / 1024.0);
            f.webProcesses.push_back(web);
            f.remaps.push_back(remaps);
            std::printf(
                "  %-8s run %2d: mapped after %7.1f ms, PSS %6.1f MiB, %d web-engine "
                "processes, mapped again %d times\n",
                name.c_str(), run + 1, ms, pss / 1024.0, web, remaps);
            std::fflush(stdout);
        }
    }
    XCloseDisplay(display);

    std::printf("\n%-8s %5s %14s %14s %12s %12s %12s\n", "window", "runs", "map ms (med)",
                "map ms (min)", "PSS MiB", "web procs", "maps again");
    const Figures* base =
        figures.count(commands.back().first) ? &figures[commands.back().first] : nullptr;
    for (const auto& [name, command] : commands) {
        const Figures& f = figures[name];
        if (f.mapMs.empty()) continue;
        std::printf("%-8s %5zu %14.1f %14.1f %12.1f %12.0f %12.0f\n", name.c_str(), f.mapMs.size(),
                    median(f.mapMs), *std::min_element(f.mapMs.begin(), f.mapMs.end()),
                    median(f.pssMiB), median(f.webProcesses),
                    *std::max_element(f.remaps.begin(), f.remaps.end()));
    }
    if (base && commands.size() > 1) {
        const Figures& app = figures[commands.front().first];
        if (!app.mapMs.empty() && !base->mapMs.empty())
            std::printf("\n%s / %s: map time %.2fx, PSS %.2fx\n", commands.front().first.c_str(),
                        commands.back().first.c_str(), median(app.mapMs) / median(base->mapMs),
                        median(app.pssMiB) / median(base->pssMiB));
    }
    return 0;
}
