#include "kits/aax/lv2/ui/lv2_ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kits/aax/lv2/lv2_plugin.h"
#include "kits/gui/x11/x11_window.h"

namespace aax_lv2 {
namespace {

void const* feature(LV2_Feature const* const* features, char const* uri) {
  for (; features && *features; ++features)
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  return nullptr;
}

class ui_instance {
 public:
  ui_instance(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
              LV2_Feature const* const* features)
      : write_(write), controller_(controller) {
    void const* parent = feature(features, LV2_UI__parent);
    auto handle = const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI));
    touch_ = static_cast<LV2UI_Touch const*>(feature(features, LV2_UI__touch));
    resize_ = static_cast<LV2UI_Resize const*>(feature(features, LV2_UI__resize));
    if (!parent || !view_instance(handle, plugin_)) throw std::runtime_error("no parent window or no instance");
    aax_host::plugin_instance& instance = *plugin_.instance;

    instance.set_edit_listener([this](std::string const& id, double value) { queue(id, float(value), false); });
    // Values the plug-in changed by itself (another program, a page menu, a restore) go to the host as well,
    // so that its controls and its saved session agree with what plays.
    instance.set_own_change_listener([this](std::string const& id, double value) { queue(id, float(value), false); });
    instance.set_gesture_listener([this](std::string const& id, bool grabbed) { queue(id, 0.0f, true, grabbed); });
    auto const parent_window = reinterpret_cast<uintptr_t>(parent);
    if (!instance.set_editor_window(reinterpret_cast<void*>(parent_window))) throw std::runtime_error("no editor");
    VSTGUI::CRect size;
    instance.with_parameters([&](AAX_IEffectParameters&) {
      VSTGUI::CFrame* frame = editor_frame();
      if (!frame) return;
      frame->getSize(size);
      window_ = std::make_unique<VSTGUI::X11Window>(frame, parent_window);
    });
    if (!window_ || !window_->isOpen()) {
      close();
      throw std::runtime_error("cannot open the editor window");
    }
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(window_->getWindow()));
    tell_size(size);
  }

  ~ui_instance() { close(); }

  int idle() {
    VSTGUI::CRect size;
    plugin_.instance->with_parameters([&](AAX_IEffectParameters&) {
      window_->idle();
      if (VSTGUI::CFrame* frame = editor_frame()) frame->getSize(size);
    });
    flush();
    tell_size(size);
    return 0;
  }

 private:
  struct host_event {
    uint32_t port;
    float value;
    bool gesture;
    bool grabbed;
  };

  // Control port of a host parameter; false for one without a port (the master bypass).
  bool port_of(std::string const& id, uint32_t& port) const {
    int const position = plugin_.instance->parameter_index(id);
    for (std::size_t k = 0; k < plugin_.controls.size(); ++k)
      if (plugin_.controls[k] == position) {
        port = plugin_.layout.first_control() + uint32_t(k);
        return true;
      }
    return false;
  }

  // Called on whichever thread answers the editor's requests; the host hears of them from idle.
  void queue(std::string const& id, float value, bool gesture, bool grabbed = false) {
    uint32_t port = 0;
    if (!port_of(id, port)) return;
    std::lock_guard<std::mutex> lock(events_mutex_);
    events_.push_back({port, value, gesture, grabbed});
  }

  // The open editor's frame, on the main side; null without one.
  VSTGUI::CFrame* editor_frame() const {
    auto* editor = dynamic_cast<VSTGUI::VSTGUIEditorInterface*>(plugin_.instance->gui());
    return editor ? editor->getFrame() : nullptr;
  }

  // The editor resizes its own window (the lower pane shown or hidden); the host is asked to follow.
  void tell_size(VSTGUI::CRect const& size) {
    int const width = int(size.width()), height = int(size.height());
    if (!resize_ || width <= 0 || height <= 0 || (width == told_width_ && height == told_height_)) return;
    told_width_ = width;
    told_height_ = height;
    resize_->ui_resize(resize_->handle, width, height);
  }

  void flush() {
    std::vector<host_event> events;
    {
      std::lock_guard<std::mutex> lock(events_mutex_);
      events.swap(events_);
    }
    for (host_event const& e : events) {
      if (e.gesture) {
        if (touch_) touch_->touch(touch_->handle, e.port, e.grabbed);
      } else if (write_) {
        // The plug-in holds the value already: the port's move to it is no edit.
        if (plugin_.following) plugin_.following[e.port - plugin_.layout.first_control()].store(e.value);
        write_(controller_, e.port, sizeof e.value, 0, &e.value);
      }
    }
  }

  void close() {
    aax_host::plugin_instance& instance = *plugin_.instance;
    instance.with_parameters([&](AAX_IEffectParameters&) { window_.reset(); });
    instance.set_editor_window(nullptr);  // releases what the editor still held touched
    flush();
    instance.set_edit_listener(nullptr);
    instance.set_own_change_listener(nullptr);
    instance.set_gesture_listener(nullptr);
  }

  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  LV2UI_Touch const* touch_ = nullptr;
  LV2UI_Resize const* resize_ = nullptr;
  int told_width_ = 0, told_height_ = 0;  // the size the host was last asked for
  instance_view plugin_;
  std::unique_ptr<VSTGUI::X11Window> window_;
  std::mutex events_mutex_;
  std::vector<host_event> events_;
};

LV2UI_Handle instantiate(LV2UI_Descriptor const*, char const*, char const*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, LV2_Feature const* const* features) {
  try {
    return new ui_instance(write, controller, widget, features);
  } catch (std::exception const&) {
    return nullptr;
  }
}

void cleanup(LV2UI_Handle ui) { delete static_cast<ui_instance*>(ui); }
// Control ports reach the plug-in through its own run(); the editor hears of them from the instance.
void port_event(LV2UI_Handle, uint32_t, uint32_t, uint32_t, void const*) {}
int idle(LV2UI_Handle ui) { return static_cast<ui_instance*>(ui)->idle(); }

LV2UI_Idle_Interface const idle_interface{&idle};

void const* extension_data(char const* uri) {
  return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle_interface : nullptr;
}

}  // namespace

LV2UI_Descriptor const* ui_descriptor(char const* effect_id, uint32_t index) {
  static std::string const uri = ui_uri(effect_id);
  static LV2UI_Descriptor const descriptor{uri.c_str(), &instantiate, &cleanup, &port_event, &extension_data};
  return index == 0 ? &descriptor : nullptr;
}

}  // namespace aax_lv2
