// The child side of util/http_helper.h alone, without the program around it: the unit tests start
// it as the helper program.
#include "util/http_helper.h"

int main(int argc, char** argv) { return util::http::serve_helper_request(argc, argv).value_or(2); }
