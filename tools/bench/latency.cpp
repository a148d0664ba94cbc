// Time from a pointer move to its pixels on screen, as a person's eye would see it: the pointer
// is moved with XTest (with the button held, a stroke), and the screen around the new place is
// polled until it changes.
//   quorvel_latency WINDOW_NAME X0 Y0 DX DY MOVES     (window pixels; prints one line of figures)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
Window find(Display* d, Window w, const char* name) {
    char* n = nullptr;
    if (XFetchName(d, w, &n) && n != nullptr) {
        bool hit = std::strcmp(n, name) == 0;
        XFree(n);
        if (hit) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = find(d, kids[i], name);
    if (kids != nullptr) XFree(kids);
    return found;
}

std::vector<unsigned long> grab(Display* d, Window root, int x, int y, int size) {
    std::vector<unsigned long> px;
    XImage* im = XGetImage(d, root, x - size / 2, y - size / 2, size, size, AllPlanes, ZPixmap);
    if (im == nullptr) return px;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) px.push_back(XGetPixel(im, i, j));
    XDestroyImage(im);
    return px;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: quorvel_latency WINDOW_NAME X0 Y0 DX DY MOVES\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    Window root = DefaultRootWindow(d);
    Window w = find(d, root, argv[1]);
    if (w == 0) {
        std::fprintf(stderr, "no window named %s\n", argv[1]);
        return 2;
    }
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, w, root, 0, 0, &wx, &wy, &child);
    const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), dx = std::atoi(argv[4]),
              dy = std::atoi(argv[5]), moves = std::atoi(argv[6]);
    auto move = [&](int x, int y) {
        XTestFakeMotionEvent(d, -1, wx + x, wy + y, CurrentTime);
        XFlush(d);
    };
    move(x0, y0);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> ms;
    int missed = 0;
    for (int i = 1; i <= moves; ++i) {
        // Always onward into fresh ground, so each move changes what lies under the pointer.
        int x = x0 + dx * i, y = y0 + dy * i;
        auto before = grab(d, root, wx + x, wy + y, 33);
        auto t0 = std::chrono::steady_clock::now();
        move(x, y);
        bool seen = false;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(200)) {
            if (grab(d, root, wx + x, wy + y, 33) != before) {
                seen = true;
                break;
            }
        }
        double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        if (seen)
            ms.push_back(t);
        else
            ++missed;  // the game draws no trace while the pointer is over a point
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    XCloseDisplay(d);
    if (ms.empty()) {
        std::printf("no change seen in %d moves\n", moves);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median %.2f ms, 90th %.2f ms over %zu moves (%d unseen)\n", ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.size(), missed);
    return 0;
}
