// The shipped defaults as the build found them (resources/Halvane.xml), built into the program: what the store
// reads while the bundle's copy does not read as settings.
#pragma once

extern char const built_in_settings[];
