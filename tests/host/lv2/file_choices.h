// What a host sends on the control port for one block: a patch:Get when asked, then a patch:Set of a file
// property per (property URI, path), all at frame 0; an empty sequence when there is neither.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/lv2/urid_map.h"

inline void forge_file_choices(void* buffer, std::size_t bytes, urid_map& m,
                               std::vector<std::pair<std::string, std::string>> const& files, bool get = false) {
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &m.map);
  lv2_atom_forge_set_buffer(&forge, static_cast<uint8_t*>(buffer), bytes);
  LV2_Atom_Forge_Frame sequence;
  lv2_atom_forge_sequence_head(&forge, &sequence, 0);
  if (get) {
    lv2_atom_forge_frame_time(&forge, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, m(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &object);
  }
  for (auto const& [property, path] : files) {
    lv2_atom_forge_frame_time(&forge, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, m(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, m(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, m(property.c_str()));
    lv2_atom_forge_key(&forge, m(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), uint32_t(path.size()));
    lv2_atom_forge_pop(&forge, &object);
  }
  lv2_atom_forge_pop(&forge, &sequence);
}
