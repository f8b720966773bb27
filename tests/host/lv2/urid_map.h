// The URID map (and unmap) a host hands the plug-in: every URI gets the next number, the same URI the same number.
#pragma once

#include <lv2/urid/urid.h>

#include <cstddef>
#include <string>
#include <vector>

struct urid_map {
  std::vector<std::string> uris;
  LV2_URID_Map map{this, &urid_map::lookup};
  LV2_URID_Unmap unmap{this, &urid_map::reverse};
  LV2_Feature feature{LV2_URID__map, &map};
  LV2_Feature unmap_feature{LV2_URID__unmap, &unmap};
  static LV2_URID lookup(LV2_URID_Map_Handle self, char const* uri) {
    auto& u = static_cast<urid_map*>(self)->uris;
    for (std::size_t i = 0; i < u.size(); ++i)
      if (u[i] == uri) return LV2_URID(i + 1);
    u.emplace_back(uri);
    return LV2_URID(u.size());
  }
  static char const* reverse(LV2_URID_Unmap_Handle self, LV2_URID urid) {
    auto const& u = static_cast<urid_map*>(self)->uris;
    return urid >= 1 && urid <= u.size() ? u[urid - 1].c_str() : nullptr;
  }
  LV2_URID operator()(char const* uri) { return lookup(this, uri); }
};
