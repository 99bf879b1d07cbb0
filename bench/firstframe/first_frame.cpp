// mekkoro-first-frame: how long a program takes from exec to its first
// picture on the screen. Starts PROGRAM on the X display in DISPLAY (one
// without a window manager, so that the window is a child of the root),
// waits for its window to be mapped, then reads the window's pixels back
// about once a millisecond. Prints, in milliseconds from just before the
// exec: "mapped", "panel" (the clock panel's blue shows in the lower right
// corner) and "frame" (a lit pixel in the client area outside the panel:
// the first frame of the sprite). Each run's program is stopped by its id.
//
//   mekkoro-first-frame [--runs N] [--client-height H] PROGRAM [ARG...]

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Result {
    double mapped = -1, panel = -1, frame = -1;
};

constexpr int PanelWidth = 81, PanelHeight = 46;

Result OneRun(xcb_connection_t* c, char** argv, int clientHeight) {
    Result r;
    const double t0 = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    xcb_window_t win = 0;
    const double deadline = t0 + 10000;
    while (!win && NowMs() < deadline) {
        xcb_flush(c);
        if (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!m->override_redirect) {
                    win = m->window;
                    r.mapped = NowMs() - t0;
                }
            }
            std::free(e);
        } else {
            usleep(200);
        }
    }
    while (win && r.frame < 0 && NowMs() < deadline) {
        auto geo = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr), &std::free);
        if (!geo) break;
        const int w = geo->width, h = geo->height;
        auto img = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, 0, 0, w, h, ~0u),
                                nullptr),
            &std::free);
        const double now = NowMs() - t0;
        if (img && xcb_get_image_data_length(img.get()) >= w * h * 4) {
            const uint8_t* px = xcb_get_image_data(img.get());
            const int top = std::max(0, h - clientHeight);
            bool blue = false, lit = false;
            for (int y = top; y < h && !lit; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = px + 4 * (y * w + x);  // B G R x
                    const bool inPanel = x >= w - PanelWidth && y >= h - PanelHeight;
                    if (inPanel) {
                        blue = blue || (p[0] > 150 && p[1] < 40 && p[2] < 40);
                    } else if (p[0] > 24 || p[1] > 24 || p[2] > 24) {
                        lit = true;
                        break;
                    }
                }
            }
            if (blue && r.panel < 0) r.panel = now;
            if (lit) r.frame = now;
        }
        if (r.frame < 0) usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7, clientHeight = 473, i = 1;
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        if (i + 1 >= argc) break;
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--client-height")) clientHeight = std::atoi(argv[i + 1]);
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: mekkoro-first-frame [--runs N] [--client-height H] PROGRAM [ARG...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mekkoro-first-frame: cannot open the display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::vector<double> mapped, panel, frame;
    for (int n = 0; n < runs; ++n) {
        const Result r = OneRun(c, argv + i, clientHeight);
        std::printf("run %d mapped_ms %.1f panel_ms %.1f frame_ms %.1f\n", n + 1, r.mapped, r.panel,
                    r.frame);
        std::fflush(stdout);
        if (r.mapped >= 0) mapped.push_back(r.mapped);
        if (r.panel >= 0) panel.push_back(r.panel);
        if (r.frame >= 0) frame.push_back(r.frame);
        usleep(300000);
    }
    std::printf("median mapped_ms %.1f panel_ms %.1f frame_ms %.1f runs %d\n", Median(mapped),
                Median(panel), Median(frame), runs);
    xcb_disconnect(c);
    return frame.size() == static_cast<std::size_t>(runs) ? 0 : 1;
}
