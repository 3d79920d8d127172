/* clipboard-keeper: a minimal clipboard manager for tests. It owns CLIPBOARD_MANAGER, prints
 * "ready" once it does, and when a program that ends asks it to keep the clipboard, it takes the
 * clipboard's UTF8_STRING, prints "kept " and the text (newlines as "\n"), answers, and ends. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

static void print_kept(const unsigned char* text, unsigned long size) {
  fputs("kept ", stdout);
  for (unsigned long i = 0; i < size; ++i) {
    if (text[i] == '\n')
      fputs("\\n", stdout);
    else
      fputc(text[i], stdout);
  }
  fputc('\n', stdout);
  fflush(stdout);
}

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fputs("clipboard-keeper: no display\n", stderr);
    return 1;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom kept = XInternAtom(d, "PARLUNE_KEPT", False);
  XSetSelectionOwner(d, manager, w, CurrentTime);
  XSync(d, False);
  if (XGetSelectionOwner(d, manager) != w) {
    fputs("clipboard-keeper: another manager runs\n", stderr);
    return 1;
  }
  puts("ready");
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != SelectionRequest) continue;
    XSelectionRequestEvent request = e.xselectionrequest;
    XConvertSelection(d, clipboard, utf8, kept, w, CurrentTime);
    do XNextEvent(d, &e);
    while (e.type != SelectionNotify);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    if (e.xselection.property != None &&
        XGetWindowProperty(d, w, kept, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      print_kept(data, items);
      XFree(data);
    } else {
      puts("kept nothing");
      fflush(stdout);
    }
    XSelectionEvent reply = {0};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = request.property;
    reply.time = request.time;
    XSendEvent(d, request.requestor, False, NoEventMask, (XEvent*)&reply);
    XSync(d, False);
    break;
  }
  XCloseDisplay(d);
  return 0;
}
