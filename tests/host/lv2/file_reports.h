// The files a plug-in reports on its notify port in one block: its patch:Set messages as (property URI, path).
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/host/lv2/urid_map.h"

// Walks the sequence once and returns, in event order, the patch:Set objects whose property is a
// URID and whose value is a path, skipping other events; the strings are copies that outlive the
// buffer.
inline std::vector<std::pair<std::string, std::string>> file_reports(LV2_Atom_Sequence const* seq, urid_map& m) {
  std::vector<std::pair<std::string, std::string>> told;
  // bundle_instance::run zeroes this type before each block, so a buffer left unwritten gives an
  // empty list, not the last block's events.
  if (seq->atom.type != m(LV2_ATOM__Sequence)) return told;
  LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
    auto const* obj = reinterpret_cast<LV2_Atom_Object const*>(&ev->body);
    if (ev->body.type != m(LV2_ATOM__Object) || obj->body.otype != m(LV2_PATCH__Set)) continue;
    LV2_Atom const* property = nullptr;
    LV2_Atom const* value = nullptr;
    // The final 0 ends the key list; a key the object lacks leaves its pointer null.
    lv2_atom_object_get(obj, m(LV2_PATCH__property), &property, m(LV2_PATCH__value), &value, 0);
    if (!property || !value || property->type != m(LV2_ATOM__URID) || value->type != m(LV2_ATOM__Path)) continue;
    told.emplace_back(m.uri(reinterpret_cast<LV2_Atom_URID const*>(property)->body),
                      static_cast<char const*>(LV2_ATOM_BODY_CONST(value)));
  }
  return told;
}
