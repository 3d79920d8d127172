// The X11 clipboard between two connections of its own kind on a private Xvfb: one offers, the
// other reads through the selection protocol, for every form (text, HTML with its alternative,
// file lists with bytes that need escaping, PNG images), a second owner replacing the first, large
// contents in chunks, and the hand-over to a clipboard manager when the owner goes away.
#include "platform/linux/x11_clipboard.h"

// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/linux/x11_errors.h"
#include "support/private_display.h"

namespace {

class X11ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As the program does first thing in main: without the filter, an expected error on the
    // clipboard's own connection (a window that went away) ends the process.
    platform::linux_backend::init_x11_for_threads();
    display_ = new testing_support::PrivateDisplay();
    if (!display_->name().empty()) setenv("DISPLAY", display_->name().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start"; }

  static testing_support::PrivateDisplay* display_;
};

testing_support::PrivateDisplay* X11ClipboardTest::display_ = nullptr;

TEST_F(X11ClipboardTest, TextAndHtmlCrossConnections) {
  platform::linux_backend::X11Clipboard owner, reader;
  ASSERT_TRUE(owner.write_text("gr\xC3\xBC\xC3\x9F dich"));
  auto text = reader.read_text();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "gr\xC3\xBC\xC3\x9F dich");
  EXPECT_FALSE(reader.read_html());
  EXPECT_FALSE(reader.read_files());

  ASSERT_TRUE(owner.write_html("<b>bold</b>", "bold"));
  EXPECT_EQ(*reader.read_html(), "<b>bold</b>");
  EXPECT_EQ(*reader.read_text(), "bold");
  EXPECT_EQ(*owner.read_text(), "bold");  // the owner answers itself without the server
}

TEST_F(X11ClipboardTest, FilesAndImages) {
  platform::linux_backend::X11Clipboard owner, reader;
  const std::vector<std::string> paths = {"/tmp/a b.txt", "/tmp/100%/\xFF.bin"};
  ASSERT_TRUE(owner.write_files(paths));
  auto files = reader.read_files();
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(*files, paths);

  // A 3 x 2 PNG header is enough: the bytes travel as they are, the size comes from IHDR.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0", 33);
  platform::ClipboardImage image{3, 2, std::vector<uint8_t>(png.begin(), png.end())};
  ASSERT_TRUE(owner.write_image(image));
  auto read = reader.read_image();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->width, 3u);
  EXPECT_EQ(read->height, 2u);
  EXPECT_EQ(read->bytes, image.bytes);
  EXPECT_FALSE(reader.read_text());
}

TEST_F(X11ClipboardTest, ANewOwnerReplacesTheOld) {
  platform::linux_backend::X11Clipboard first, second;
  ASSERT_TRUE(first.write_text("first"));
  ASSERT_TRUE(second.write_text("second"));
  EXPECT_EQ(*first.read_text(), "second");
  const std::string large(3 << 20, 'x');  // larger than a classic request, smaller than a big one
  ASSERT_TRUE(first.write_text(large));
  EXPECT_EQ(second.read_text()->size(), large.size());
}

// A minimal clipboard manager: owns CLIPBOARD_MANAGER and, when asked to save, copies the
// clipboard's UTF8_STRING before answering.
std::string run_clipboard_manager(const std::string& display_name, std::promise<void>& ready) {
  Display* d = XOpenDisplay(display_name.c_str());
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  Atom prop = XInternAtom(d, "SAVED", False);
  XSetSelectionOwner(d, manager, w, CurrentTime);
  XSync(d, False);
  ready.set_value();
  std::string saved;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != SelectionRequest) continue;
    XSelectionRequestEvent request = e.xselectionrequest;
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), prop, w,
                      CurrentTime);
    do XNextEvent(d, &e);
    while (e.type != SelectionNotify);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      saved.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = request.property;
    reply.time = request.time;
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XSync(d, False);
    break;
  }
  XCloseDisplay(d);
  return saved;
}

TEST_F(X11ClipboardTest, ContentsAreHandedToAClipboardManagerAtExit) {
  std::promise<void> ready;
  auto saved = std::async(std::launch::async, run_clipboard_manager, display_->name(), std::ref(ready));
  ready.get_future().wait();
  {
    platform::linux_backend::X11Clipboard owner;
    ASSERT_TRUE(owner.write_text("kept after exit"));
  }
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(saved.get(), "kept after exit");
}

// An owner that answers UTF8_STRING incrementally and never sends the closing empty chunk: each
// chunk of `chunk` bytes follows `pause` after the reader asked for it, until `stop` is set. It
// refuses every other target.
void run_endless_owner(const std::string& display_name, std::size_t chunk, std::chrono::milliseconds pause,
                       std::atomic<bool>& stop, std::promise<void>& ready) {
  Display* d = XOpenDisplay(display_name.c_str());
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom incr = XInternAtom(d, "INCR", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  XSync(d, False);
  ready.set_value();
  const std::string bytes(chunk, 'z');
  Window requestor = None;
  Atom property = None;
  while (!stop.load()) {
    if (!XPending(d)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionRequest) {
      const XSelectionRequestEvent request = e.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = request.requestor;
      reply.selection = request.selection;
      reply.target = request.target;
      reply.property = None;
      reply.time = request.time;
      if (request.target == utf8) {
        requestor = request.requestor;
        property = request.property;
        XSelectInput(d, requestor, PropertyChangeMask);
        long size = long(chunk);
        XChangeProperty(d, requestor, property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        reply.property = property;
      }
      XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    } else if (e.type == PropertyNotify && e.xproperty.window == requestor && e.xproperty.atom == property &&
               e.xproperty.state == PropertyDelete) {
      std::this_thread::sleep_for(pause);
      XChangeProperty(d, requestor, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    }
    XFlush(d);
  }
  XCloseDisplay(d);
}

struct EndlessCase {
  const char* name;
  std::size_t chunk;
  std::chrono::milliseconds pause;
  const char* error;
};

// Neither an owner that keeps sending quickly nor one that keeps sending slowly holds a read: the
// first meets the size cap, the second the overall deadline.
TEST_F(X11ClipboardTest, AnEndlessIncrementalTransferFails) {
  const EndlessCase cases[] = {
      {"fast", 64 << 10, std::chrono::milliseconds(0), "The clipboard contents are too large."},
      {"slow", 16, std::chrono::milliseconds(200), "The program that owns the clipboard stopped sending."},
  };
  for (const auto& c : cases) {
    std::atomic<bool> stop{false};
    std::promise<void> ready;
    std::thread owner(run_endless_owner, display_->name(), c.chunk, c.pause, std::ref(stop), std::ref(ready));
    ready.get_future().wait();
    platform::linux_backend::X11Clipboard reader({std::chrono::milliseconds(1500), std::size_t(2) << 20});
    auto text = reader.read_text();
    stop.store(true);
    owner.join();
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error(), c.error) << c.name;
  }
}

}  // namespace
