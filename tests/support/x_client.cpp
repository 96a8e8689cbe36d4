/*
 * Finds another program's window by process and title, then moves, resizes, reads and types into
 * it through Xlib. The methods share one display connection, opened by the constructor and closed
 * with the Connection object. Xlib buffers requests, so the methods that change a window or send
 * keys end with XSync, which returns once the server has handled them. Protocol errors are
 * swallowed, so title, size and grab answer with an empty value for a window that has gone.
 */
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <stdexcept>
#include <vector>

// Defined here so that Xlib's headers, with macros such as None and Success, stay out of
// x_client.h. The display is null when opening failed, and the destructor then has nothing to
// close.
struct XClient::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

namespace {

// Calls on a window that has gone (the program under test ended) fail quietly and return
// nothing, rather than end the test program as Xlib's default handler would.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// How far a colour channel's mask lies from the pixel's lowest bit.
int shiftOf(unsigned long mask) {
    // A mask of 0xff00 gives 8; a mask of 0 gives 0 instead of looping forever.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The process of the client that made the window, as the server knows it (the X-Resource
// extension): toolkits need not set _NET_WM_PID, and freeglut does not.
pid_t processOf(Display* display, Window window) {
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    // Stays -1 when the query fails or yields no process id, which matches no real process.
    pid_t pid = -1;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count && pid < 0; ++i) pid = XResGetClientPid(&values[i]);
        XResClientIdsDestroy(count, values);
    }
    return pid;
}

}  // namespace

XClient::XClient() : connection_(std::make_unique<Connection>()) {
    // Xlib keeps one error handler for the whole process, so this applies to every display
    // connection the test program has.
    XSetErrorHandler(ignoreError);
    connection_->display = XOpenDisplay(nullptr);
    if (!connection_->display) throw std::runtime_error("cannot connect to the X server");
}

// Defaulted here because unique_ptr needs the complete Connection type to delete it.
XClient::~XClient() = default;

unsigned long XClient::findWindow(pid_t pid, const std::string& title) {
    Display* display = connection_->display;
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    // Looks only at direct children of the root window and stops at the first match. map_state is
    // read last, after XGetWindowAttributes has filled the structure.
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (processOf(display, children[i]) == pid && this->title(children[i]) == title &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

std::string XClient::title(unsigned long window) {
    char* name = nullptr;
    std::string text;
    // The name belongs to Xlib, so it is copied before XFree releases it.
    if (XFetchName(connection_->display, window, &name) && name) text = name;
    if (name) XFree(name);
    return text;
}

cv::Size XClient::size(unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection_->display, window, &attributes)) return {};
    return {attributes.width, attributes.height};
}

cv::Point XClient::position(unsigned long window) {
    Display* display = connection_->display;
    int x = 0, y = 0;
    Window child;
    // Translates the window's own (0, 0) into root coordinates, which holds even when its parent
    // is not the root.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

void XClient::move(unsigned long window, cv::Point topLeft) {
    XMoveWindow(connection_->display, window, topLeft.x, topLeft.y);
    XSync(connection_->display, False);
}

void XClient::resize(unsigned long window, cv::Size size) {
    XResizeWindow(connection_->display, window, size.width, size.height);
    XSync(connection_->display, False);
}

cv::Mat XClient::grab(unsigned long window) {
    const cv::Size sides = size(window);
    if (sides.empty()) return {};
    XImage* image = XGetImage(connection_->display, window, 0, 0, sides.width, sides.height,
                              AllPlanes, ZPixmap);
    // The window may go, or lie partly off screen, after its size was read.
    if (!image) return {};
    // The channel order comes from the image's masks. With masks 0xff0000, 0xff00 and 0xff, pixel
    // 0x336699 is stored as blue 0x99, green 0x66, red 0x33.
    const int red = shiftOf(image->red_mask), green = shiftOf(image->green_mask),
              blue = shiftOf(image->blue_mask);
    cv::Mat bgr(sides, CV_8UC3);
    for (int y = 0; y < sides.height; ++y) {
        for (int x = 0; x < sides.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>((pixel & image->blue_mask) >> blue),
                          static_cast<uchar>((pixel & image->green_mask) >> green),
                          static_cast<uchar>((pixel & image->red_mask) >> red));
        }
    }
    XDestroyImage(image);
    return bgr;
}

void XClient::pressKey(unsigned long window, const std::string& key) {
    Display* display = connection_->display;
    // Zeroed, so the state field says that no modifier key is held.
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    // Key events carry keycodes, which depend on the server's keyboard mapping, so the name is
    // turned into a keysym and then looked up there.
    event.keycode = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        // The event goes straight to the window, so it needs no keyboard focus.
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XSync(display, False);
}
