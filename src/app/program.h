// The whole program over the Linux desktop backend, from the first X11 call to the restart an
// installed update asks for. The release entry point runs it as built; test programs pass their
// changes to the configuration objects.
#pragma once

#include "shell/startup.h"

namespace app {

int run_program(int argc, char** argv, const shell::ConfigOverrides& overrides = {});

}  // namespace app
