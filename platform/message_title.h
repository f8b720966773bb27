// Caption of every message box the program shows.
#pragma once

inline constexpr char const* halvane_message_title = "Quellwave: Halvane";
