// Whether standard error is a terminal, so that progress may be drawn there,
// and whether standard output is one, where names are escaped and no packed
// file is written.
#pragma once

namespace tvk {
bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();
}
