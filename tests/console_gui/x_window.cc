/*
 * Finds another process's window on the X display and asks it to close. The root's direct children
 * are searched for the first one that carries the wanted process id and is viewable with a
 * matching title; that window is then sent a WM_DELETE_WINDOW message. Failures on the way there
 * return false.
 */
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace kestrum::test {
namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size is compared first, since the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The process id a client put on `window`; -1 when it put none.
long PidOf(Display* display, Window window, Atom pidAtom) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) != Success ||
      data == nullptr) {
    return -1;
  }
  // Xlib hands over format 32 items as longs, even where a long has 64 bits, hence the cast.
  const long pid = items == 1 && format == 32 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
  XFree(data);
  return pid;
}

bool IsViewableWithTitle(Display* display, Window window, const std::string& suffix) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || name == nullptr) return false;
  const bool matches = EndsWith(name, suffix);
  XFree(name);
  return matches;
}

}  // namespace

bool AskToCloseWindowOf(pid_t pid, const std::string& titleSuffix) {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return false;
  Display* d = display.get();
  // True means the atom is only looked up; if it does not exist, no window can carry the property.
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == 0) return false;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count) == 0) return false;
  Window target = 0;
  for (unsigned int i = 0; i < count && target == 0; ++i) {
    if (PidOf(d, children[i], pidAtom) == pid && IsViewableWithTitle(d, children[i], titleSuffix)) target = children[i];
  }
  if (children != nullptr) XFree(children);
  if (target == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. True below
  // means the request was sent, not that the window has closed.
  XSendEvent(d, target, False, NoEventMask, &event);
  XFlush(d);
  return true;
}

}  // namespace kestrum::test
