// The URID map (and unmap) a host hands the plug-in: every URI gets the next number, the same URI the same number.
// Safe from any thread, as a host's map is: its audio thread and its main thread map beside each other.
#pragma once

#include <lv2/urid/urid.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

struct urid_map {
  std::deque<std::string> uris;  // by number - 1; a deque keeps the texts where they are as it grows
  std::mutex mutex;
  LV2_URID_Map map{this, &urid_map::lookup};
  LV2_URID_Unmap unmap{this, &urid_map::reverse};
  LV2_Feature feature{LV2_URID__map, &map};
  LV2_Feature unmap_feature{LV2_URID__unmap, &unmap};
  static LV2_URID lookup(LV2_URID_Map_Handle self, char const* uri) {
    auto* m = static_cast<urid_map*>(self);
    std::lock_guard<std::mutex> lock(m->mutex);
    for (std::size_t i = 0; i < m->uris.size(); ++i)
      if (m->uris[i] == uri) return LV2_URID(i + 1);
    m->uris.emplace_back(uri);
    return LV2_URID(m->uris.size());
  }
  static char const* reverse(LV2_URID_Unmap_Handle self, LV2_URID urid) {
    auto* m = static_cast<urid_map*>(self);
    std::lock_guard<std::mutex> lock(m->mutex);
    return urid >= 1 && urid <= m->uris.size() ? m->uris[urid - 1].c_str() : nullptr;
  }
  LV2_URID operator()(char const* uri) { return lookup(this, uri); }
  std::string uri(LV2_URID urid) {
    char const* text = reverse(this, urid);
    return text ? text : "";
  }
};
