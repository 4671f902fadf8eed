// The program's icon, an SVG picture built into the program.
#pragma once

#include <string_view>

namespace tarvok::shell {

std::string_view ProgramIconSvg();

}  // namespace tarvok::shell
