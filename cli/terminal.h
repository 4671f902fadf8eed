// Whether standard error is a terminal, so that progress may be drawn there.
#pragma once

namespace tvk {
bool StandardErrorIsTerminal();
}
