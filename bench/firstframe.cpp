// Starts a program under X and reports when its window first shows a painted
// frame, and its resident memory after it has stood idle.
//
//   firstframe <window title> <idle seconds> <program> [args...]
//
// Prints one line:
//   start_us=<realtime at fork> map_ms=<..> paint_ms=<..> rss_kb=<..> pss_kb=<..> idle_cpu_pct=<..>
//   main_cpu_ms=<..> all_cpu_ms=<..>
// map_ms: the titled window became mapped; paint_ms: the first drawing into it
// (the X DAMAGE extension reports the client's first put-image on the window;
// Qt creates its windows without a background, so the server draws nothing
// there itself). Both are measured from just before fork(). main_cpu_ms and
// all_cpu_ms are the CPU time the program's main thread, and all its threads,
// had used by then (/proc/<pid>/task/*/schedstat): the work done, without the
// time spent waiting for a busy machine. rss_kb/pss_kb are
// read from /proc after the idle time, idle_cpu_pct is the CPU the program
// used while it stood idle (percent of one core). The program is then ended
// (SIGTERM, then SIGKILL after 2 s: SDL catches SIGTERM). With FIRSTFRAME_SMAPS
// set to a file name, /proc/<pid>/smaps is copied there along with the memory
// figures (bench/smaps.sh sums it by mapping). FIRSTFRAME_WAIT_S: how long to
// wait for the window (default 30 s).
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

long long realtimeUs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

std::string property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name)
{
    auto cookie = xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return value;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

// The title as a window manager shows it: _NET_WM_NAME (UTF-8) where the
// program set it, else WM_NAME (a program may leave that empty).
std::string windowTitle(xcb_connection_t *c, xcb_window_t w)
{
    static const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    std::string title = netWmName != XCB_ATOM_NONE ? property(c, w, netWmName) : std::string();
    return title.empty() ? property(c, w, XCB_ATOM_WM_NAME) : title;
}

// User + system CPU time of a process, in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    const char *p = stat.c_str() + close + 2;
    long long v[13] = {};
    char state;
    if (std::sscanf(p, "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state, &v[0], &v[1], &v[2], &v[3],
                    &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 13)
        return -1;
    return v[10] + v[11];
}

// On-CPU time (ms) from /proc/<pid>/task/*/schedstat: of the main thread,
// and of all the process's threads still alive.
void schedCpuMs(pid_t pid, double &mainMs, double &allMs)
{
    mainMs = allMs = -1;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    allMs = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (!(in >> ns))
            continue;
        allMs += double(ns) * 1e-6;
        if (std::atoi(e->d_name) == pid)
            mainMs = double(ns) * 1e-6;
    }
    closedir(d);
}

long statusField(pid_t pid, const char *file, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <window title> <idle seconds> <program> [args...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double idleSeconds = std::atof(argv[2]);
    const char *wait = std::getenv("FIRSTFRAME_WAIT_S");
    const double waitMs = (wait ? std::atof(wait) : 30.0) * 1e3;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const long long startUs = realtimeUs();
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        std::perror("execvp");
        _exit(127);
    }

    double mapMs = -1, paintMs = -1;
    double mainCpuMs = -1, allCpuMs = -1;
    // What each new window did first, before its title is known to be the
    // one looked for: a program may set its title only after it has shown
    // and painted the window.
    struct Seen {
        xcb_damage_damage_t damage = 0;
        double mapMs = -1, paintMs = -1, mainCpuMs = -1, allCpuMs = -1;
    };
    std::map<xcb_window_t, Seen> seen;
    const int fd = xcb_get_file_descriptor(c);
    while (paintMs < 0) {
        xcb_generic_event_t *ev = xcb_poll_for_event(c);
        if (!ev) {
            if (nowMs() - t0 > waitMs) {
                std::fprintf(stderr, "no painted window titled '%s' within %.0f s\n", title.c_str(), waitMs / 1e3);
                break;
            }
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "the program ended before painting\n");
                return 1;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        const double t = nowMs() - t0;
        const int type = ev->response_type & 0x7f;
        xcb_window_t window = XCB_NONE;
        if (type == XCB_CREATE_NOTIFY) {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(ev);
            Seen &w = seen[e->window];
            w.damage = xcb_generate_id(c);
            xcb_damage_create(c, w.damage, e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY) {
            window = reinterpret_cast<xcb_map_notify_event_t *>(ev)->window;
            if (seen[window].mapMs < 0)
                seen[window].mapMs = t;
        } else if (type == ext->first_event + XCB_DAMAGE_NOTIFY) {
            window = reinterpret_cast<xcb_damage_notify_event_t *>(ev)->drawable;
            Seen &w = seen[window];
            if (w.paintMs < 0) {
                // The CPU time is taken before the title is asked for: the
                // program goes on working after its first frame (the opening
                // music), and the round trip to the server would count some of
                // that work too.
                schedCpuMs(pid, w.mainCpuMs, w.allCpuMs);
                w.paintMs = t;
            }
            // Emptied, so that the next drawing is reported too (once the
            // title may have come).
            xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
        }
        if (window != XCB_NONE && seen[window].paintMs >= 0 && windowTitle(c, window) == title) {
            const Seen &w = seen[window];
            mapMs = w.mapMs;
            paintMs = w.paintMs;
            mainCpuMs = w.mainCpuMs;
            allCpuMs = w.allCpuMs;
        }
        free(ev);
    }

    const long long ticksAtPaint = cpuTicks(pid);
    const double idleStart = nowMs();
    if (paintMs >= 0)
        usleep(useconds_t(idleSeconds * 1e6));
    const double idleCpuPercent = 100.0 * double(cpuTicks(pid) - ticksAtPaint) / double(sysconf(_SC_CLK_TCK))
        / ((nowMs() - idleStart) / 1000.0);
    const long rss = statusField(pid, "status", "VmRSS:");
    const long pss = statusField(pid, "smaps_rollup", "Pss:");
    if (const char *copy = std::getenv("FIRSTFRAME_SMAPS")) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream(copy) << in.rdbuf();
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        if (i == 39) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        usleep(50000);
    }
    xcb_disconnect(c);
    std::printf("start_us=%lld map_ms=%.1f paint_ms=%.1f rss_kb=%ld pss_kb=%ld idle_cpu_pct=%.1f main_cpu_ms=%.1f "
                "all_cpu_ms=%.1f\n",
                startUs, mapMs, paintMs, rss, pss, idleCpuPercent, mainCpuMs, allCpuMs);
    return paintMs >= 0 ? 0 : 1;
}
