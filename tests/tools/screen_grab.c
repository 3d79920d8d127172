/* screen-grab: writes a rectangle of the X screen, as the compositor shows it, to standard output
   as a binary PPM (P6, 8 bits per channel). Usage: screen-grab X Y WIDTH HEIGHT. The whole-program
   tests compare and measure these pictures. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

static int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: screen-grab X Y WIDTH HEIGHT\n");
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]);
  unsigned width = (unsigned)atoi(argv[3]), height = (unsigned)atoi(argv[4]);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "screen-grab: no display\n");
    return 1;
  }
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "screen-grab: the rectangle is not on the screen\n");
    return 1;
  }
  int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  printf("P6\n%u %u\n255\n", width, height);
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned col = 0; col < width; ++col) {
      unsigned long pixel = XGetPixel(image, (int)col, (int)row);
      unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> rs),
                              (unsigned char)((pixel & image->green_mask) >> gs),
                              (unsigned char)((pixel & image->blue_mask) >> bs)};
      fwrite(rgb, 1, 3, stdout);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
