// Opens the editor through the host core without a display, plays an optional script of events and writes
// PNG files of the window.
//
// Usage: halvane_editor_shot <output folder> [script]
// Without a script it writes one picture per main page: page-0-IR1-Edit.png ... page-9-Settings.png.
// A script holds one command a line ("#" starts a comment), coordinates in window pixels:
//   click X Y [right|shift|option|command]   press and release a button
//   drag X1 Y1 X2 Y2 [shift|command]         press, move in ten steps, release
//   wheel X Y DISTANCE [command]             one wheel turn
//   type TEXT                                the text's characters, then Return
//   key return|escape|tab|back              one key
//   tab N                                    select main page N (0..9)
//   idle N                                   N timer rounds of 20 ms each
//   browse FOLDER                            the file browser lists FOLDER (as a filter entry relists it)
//   shot NAME                                write NAME.png
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "host/lv2/plugin_settled.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "kits/gui/draw_context.h"

using namespace VSTGUI;

namespace {

char const* const page_names[main_page_count] = {"IR1-Edit", "IR1-EQ", "IR2-Edit", "IR2-EQ", "SplitMod",
                                                  "Chorus", "Delay", "Post-EQ", "Mixer", "Settings"};

aax_host::effect_description const& described_effect() {
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  if (described.result != AAX_SUCCESS || described.collection->effects().empty())
    throw std::runtime_error("the plug-in describes no effect");
  return described.collection->effects().front();
}

// The editor's clock: every timer round advances it by one period, so the idle cycle's 200 ms pass comes
// at the same round on every run.
uint64_t now_ms = 0;

constexpr int engine_wait_ms = 30000;  // longest an IR recompute may take before a picture is drawn anyway

class session {
 public:
  explicit session(std::string folder) : folder_(std::move(folder)) {
    register_rodazavo_gui();
    halvane_events::install_editor_binding();
    CFrame::setTickSource([] { return now_ms; });
    aax_host::instance_options options;
    options.start_timer = false;
    plugin_ = std::make_unique<aax_host::plugin_instance>(described_effect(), options);
    static int offscreen_window;  // stands for the host's window; nothing draws into it
    if (!plugin_->set_editor_window(&offscreen_window)) throw std::runtime_error("the plug-in has no editor");
    idle(3);
  }
  ~session() {
    plugin_->set_editor_window(nullptr);
    CFrame::setTickSource(nullptr);
  }

  RodaZavo_View* view() const {
    auto* gui = dynamic_cast<RodaZavo_GUI*>(plugin_->gui());
    return gui ? gui->view() : nullptr;
  }

  // Each round lets the engine's IR thread finish what the round handed it: the thread runs on the real clock,
  // and a picture drawn before it is done shows the slot empty.
  void idle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      now_ms += 20;
      plugin_->tick();
      if (!halvane_plugin_settled(*plugin_) && !plugin_->wait_until(&halvane_plugin_settled, engine_wait_ms))
        std::fprintf(stderr, "the engine did not settle within %d ms\n", engine_wait_ms);
    }
  }

  bool shot(std::string const& name) {
    RodaZavo_View* v = view();
    if (!v) return false;
    std::unique_ptr<COffscreenContext, void (*)(COffscreenContext*)> picture(v->renderOffscreen(),
                                                                             [](COffscreenContext* c) { c->forget(); });
    std::string const path = folder_ + "/" + name + ".png";
    if (!picture->writePNG(path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  }

  bool run(std::string const& line, int number);

 private:
  std::string folder_;
  std::unique_ptr<aax_host::plugin_instance> plugin_;
};

long modifier_bits(std::string const& word) {
  if (word == "right") return kRButton;
  if (word == "shift") return kShift;
  if (word == "option") return kAlt;
  if (word == "command") return kControl;
  return 0;
}

bool session::run(std::string const& line, int number) {
  std::istringstream in(line);
  std::string command;
  if (!(in >> command) || command[0] == '#') return true;
  RodaZavo_View* v = view();
  auto fail = [&](char const* why) {
    std::fprintf(stderr, "line %d: %s: %s\n", number, why, line.c_str());
    return false;
  };
  if (!v) return fail("the editor is closed");
  if (command == "click" || command == "drag" || command == "wheel") {
    double x = 0, y = 0;
    if (!(in >> x >> y)) return fail("expected X Y");
    CPoint at(x, y);
    if (command == "wheel") {
      float distance = 0;
      if (!(in >> distance)) return fail("expected a distance");
      std::string mod;
      in >> mod;
      v->onWheel(at, distance, modifier_bits(mod));
    } else if (command == "click") {
      std::string mod;
      in >> mod;
      long const bits = modifier_bits(mod);
      long const buttons = (bits & kRButton) ? bits : (kLButton | bits);
      v->onMouseDown(at, buttons);
      v->onMouseUp(at, buttons);
    } else {
      double x2 = 0, y2 = 0;
      if (!(in >> x2 >> y2)) return fail("expected X1 Y1 X2 Y2");
      std::string mod;
      in >> mod;
      long const buttons = kLButton | modifier_bits(mod);
      v->onMouseDown(at, buttons);
      for (int step = 1; step <= 10; ++step) {
        CPoint p(x + (x2 - x) * step / 10, y + (y2 - y) * step / 10);
        v->onMouseMoved(p, buttons);
      }
      CPoint end(x2, y2);
      v->onMouseUp(end, buttons);
    }
  } else if (command == "type") {
    std::string text;
    std::getline(in >> std::ws, text);
    for (unsigned char c : text) {
      CKeyCode key;
      key.character = c;  // the kit's text entry takes bytes of UTF-8 one by one
      v->onKeyDown(key);
    }
    CKeyCode enter;
    enter.virt = kKeyReturn;
    v->onKeyDown(enter);
  } else if (command == "key") {
    std::string name;
    in >> name;
    CKeyCode key;
    key.virt = name == "return" ? kKeyReturn : name == "escape" ? kKeyEscape : name == "tab" ? kKeyTab
             : name == "back" ? kKeyBack : kKeyNone;
    if (key.virt == kKeyNone) return fail("unknown key");
    v->onKeyDown(key);
  } else if (command == "tab") {
    long page = -1;
    if (!(in >> page) || !v->top_tab_view || !v->top_tab_view->selectTab(page)) return fail("no such page");
  } else if (command == "browse") {
    std::string folder;
    std::getline(in >> std::ws, folder);
    CControl* filter = v->find_control(845);
    if (folder.empty() || !filter) return fail("expected a folder and a file browser");
    v->browser_folder = folder;
    v->valueChanged(filter);
  } else if (command == "idle") {
    int rounds = 0;
    if (!(in >> rounds) || rounds < 0) return fail("expected a number of rounds");
    idle(rounds);
    return true;
  } else if (command == "shot") {
    std::string name;
    if (!(in >> name)) return fail("expected a name");
    return shot(name);
  } else {
    return fail("unknown command");
  }
  idle(1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <output folder> [script]\n", argv[0]);
    return 2;
  }
  try {
    session s(argv[1]);
    if (argc == 2) {
      bool ok = true;
      for (int page = 0; page < main_page_count; ++page) {
        if (s.view()->top_tab_view) s.view()->top_tab_view->selectTab(page);
        s.idle(1);
        ok = s.shot("page-" + std::to_string(page) + "-" + page_names[page]) && ok;
      }
      return ok ? 0 : 1;
    }
    std::ifstream script(argv[2]);
    if (!script) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 2;
    }
    std::string line;
    for (int number = 1; std::getline(script, line); ++number)
      if (!s.run(line, number)) return 1;
    return 0;
  } catch (std::exception const& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
