/* solid-window: a plain window of one colour, for the whole-program tests that look at what the
   overlay draws over it. Usage: solid-window NAME RRGGBB WIDTH HEIGHT. Prints "ready" once mapped
   and stays until it is stopped. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: solid-window NAME RRGGBB WIDTH HEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "solid-window: no display\n");
    return 1;
  }
  unsigned long colour = strtoul(argv[2], NULL, 16);
  unsigned width = (unsigned)atoi(argv[3]), height = (unsigned)atoi(argv[4]);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, colour, colour);
  XStoreName(display, window, argv[1]);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      printf("ready\n");
      fflush(stdout);
    }
  }
}
