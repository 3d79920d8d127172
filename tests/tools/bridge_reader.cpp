// parlune-bridge-reader: reads command messages, one per line of standard input, as the shell reads
// what a page posts to its bridge: the message envelope, then the arguments as the command layer
// reads them. Prints "ok" or "refused " and the reason, one line per message, so the web interface's
// tests can check that what they send is readable by the native half.
#include <iostream>
#include <string>

#include "platform/linux/bridge_message.h"
#include "records/json.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    auto message = platform::linux_backend::parse_bridge_message(line);
    if (!message) {
      std::cout << "refused " << message.error() << '\n';
      continue;
    }
    auto args = json::parse(message->args_json);
    std::cout << (args ? std::string("ok") : "refused " + args.error()) << '\n';
  }
  return 0;
}
