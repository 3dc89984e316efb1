// What reelbinder-cli needs to know about its console; the one platform-specific part of it.
#pragma once

namespace reelbinder_cli {

// True when standard error goes to a terminal or a Windows console (not to a file or a pipe).
bool StandardErrorIsTerminal();

} // namespace reelbinder_cli
