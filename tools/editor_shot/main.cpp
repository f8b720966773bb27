// Opens the editor through the host core without a display, plays an optional script of events and writes
// PNG files of the window.
//
// Usage: halvane_editor_shot <output folder> [script]
// The output folder is made if it does not exist. Without a script it writes one picture per main page:
// page-0-IR1-Edit.png ... page-9-Settings.png.
// A script holds one command a line ("#" starts a comment), coordinates and distances in whole window pixels
// (-1000000 .. 1000000); a number that cannot be taken exactly as written ("10.5" pixels, "-1e308" as a tag, a
// value out of range) fails the script with a message, never cut to what it starts with:
//   click X Y [right|shift|option|command]   press and release a button
//   drag X1 Y1 X2 Y2 [shift|command]         press, move in ten steps, release
//   wheel X Y DISTANCE [command]             one wheel turn
//   hover X Y                                the pointer moves there with no button down (a tooltip shows
//                                            once it has rested: idle 30)
//   type TEXT                                the text's characters, then Return
//   key return|escape|tab|back              one key
//   tab N                                    select main page N (0..9)
//   tab lower N                              select page N of the lower pane (0 Browser, 1 Presets: only
//                                            while the setting "HidePresets" is 0; the shipped defaults say 1,
//                                            and tab 9, choose 415 0, reopen turns it to 0 as a user does)
//   idle N                                   N timer rounds of 20 ms each
//   browse FOLDER                            the file browser goes to FOLDER (as a folder line does), whichever
//                                            page of the lower pane is showing
//   shot NAME                                write NAME.png
//   click-tag TAG [modifier]                 click the middle of the control with that tag; it must be showing
//                                            (its page selected, nothing over it, inside the window)
//   drag-tag TAG DX DY [modifier]            drag from the middle of that control by DX DY
//   choose TAG ITEM                          pick item ITEM of the menu (or sub-menu) with that tag, as the
//                                            open menu reports a choice
//   dialog PATH                              the next file dialog answers PATH ("-": cancelled)
//   answer yes|no                            the next question answers so (otherwise the default button)
//   expect ID [!=] VALUE                     the parameter's normalised value is (or is not) VALUE, within 1e-4
//   settle                                   wait (in real time) until the plug-in has taken in every change,
//                                            then 15 timer rounds so the editor shows it
//   render NAME                              once the plug-in has settled, a fixed test signal through it to
//                                            NAME.wav (stereo, 1.5 s)
//   same NAME1 NAME2                         the two renders agree within 1e-5 of their peak
//   reopen                                   save the chunk, close the instance, open a new one from the chunk
//                                            and check that its state equals the chunk
//   set ID VALUE                             the host sets the parameter (0..1), as its automation does; no
//                                            timer round follows, so work it starts is still under way
//   play SECONDS [silence]                   SECONDS (at most 600) of a test signal through the plug-in in
//                                            blocks of 256 frames, in real time as a host plays: decaying noise
//                                            bursts, four a second, stereo (silence: a stopped transport). The
//                                            timer rounds come between the blocks, one per 20 ms of audio, and
//                                            do not wait for the engine
//   play until lit|dark                      play the signal until the showing page's busy lamp is lit (an IR
//                                            rebuild under way), or until it is dark and every rebuild asked
//                                            for is done and shown; fails after 60 s of audio. A timer round
//                                            that finds a rebuild under way brings the editor's next pass at
//                                            once, so the lamp shows it however short it is. `until lit` fails
//                                            at once when nothing is under way or asked for any more: a rebuild
//                                            that began and ended between two rounds (a machine busy enough to
//                                            hold the tool back through all of it) is said to have been missed
//   read X Y                                 print what the control drawn at X Y shows: "text" of a read-out or
//                                            label, "lit N of M" pixels of a meter, else "value V"
#include <sndfile.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/events/binding/view_binding.h"
#include "editor/layout/control_tags.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view_tree/view_tree.h"
#include "engine/core/vst_plugin.h"
#include "host/lv2/plugin_settled.h"
#include "host/rodazavo_describe.h"
#include "kits/dsp/real_fft.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/text_views.h"
#include "kits/gui/vu_meter.h"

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
constexpr int round_ms = 20;           // the host's GUI timer period
constexpr int rounds_per_pass = 200 / round_ms;  // timer rounds between two of the editor's idle passes
constexpr int host_block = 256;        // frames a host hands over per call while playing
constexpr double longest_play_s = 600.0;
constexpr double lamp_wait_s = 60.0;   // longest `play until` plays

// What `play` plays. Decaying noise bursts, four a second, each channel its own noise: the level never drops to
// the floor while it plays, so the meters move without going dark.
class burst_signal {
 public:
  void fill(float* const* channels, int count, int frames, float rate) {
    long long const period = static_cast<long long>(rate) / 4;
    for (int i = 0; i < frames; ++i, ++frame_) {
      float const t = static_cast<float>(frame_ % period) / rate;
      float const envelope = 0.5f * std::exp(-t / 0.06f);
      for (int c = 0; c < count; ++c) {
        uint32_t& n = noise_[static_cast<std::size_t>(c)];
        n = n * 1664525u + 1013904223u;
        channels[c][i] = envelope * (static_cast<float>(n >> 8) / 8388608.0f - 1.0f);
      }
    }
  }

 private:
  long long frame_ = 0;             // frames played so far
  uint32_t noise_[2] = {1u, 777u};  // one generator per channel
};

enum class play_end { time, lamp_lit, lamp_dark };

class session {
 public:
  explicit session(std::string folder) : folder_(std::move(folder)) {
    register_rodazavo_gui();
    halvane_events::install_editor_binding();
    CFrame::setTickSource([] { return now_ms; });
    // Renders of one script compare equal: the same random draws and plans in every instance.
    VST_Plugin::fixed_random_seed.store(1);
    dspkit::set_measured_fft_plans(false);
    set_file_dialog_provider(&session::dialog_answer, this);
    set_message_box_provider(&session::box_answer, this);
    open(nullptr);
  }
  ~session() {
    close();
    set_file_dialog_provider(nullptr, nullptr);
    set_message_box_provider(nullptr, nullptr);
    CFrame::setTickSource(nullptr);
  }

  // A new instance with its editor open; with a chunk, the state the host restores into it.
  void open(std::vector<unsigned char> const* chunk) {
    aax_host::instance_options options;
    options.start_timer = false;
    plugin_ = std::make_unique<aax_host::plugin_instance>(described_effect(), options);
    if (chunk && plugin_->restore_chunk(*chunk) != AAX_SUCCESS) throw std::runtime_error("the chunk was refused");
    // A host opens the editor on a running instance: the editor starts from the state the engine published.
    if (!settle()) throw std::runtime_error("the plug-in did not settle");
    static int offscreen_window;  // stands for the host's window; nothing draws into it
    if (!plugin_->set_editor_window(&offscreen_window)) throw std::runtime_error("the plug-in has no editor");
    idle(3);
  }
  void close() {
    if (!plugin_) return;
    plugin_->set_editor_window(nullptr);
    plugin_.reset();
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
  static std::string dialog_answer(void* context, file_dialog_request const&) {
    auto& answers = static_cast<session*>(context)->dialog_answers_;
    if (answers.empty()) return "";
    std::string const path = answers.front();
    answers.pop_front();
    return path == "-" ? "" : path;
  }
  static int box_answer(void* context, char const* text, char const* caption, int type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    auto& answers = static_cast<session*>(context)->box_answers_;
    if (answers.empty()) return 0;
    int const yes = answers.front();
    answers.pop_front();
    return type == MB_YESNO_QUESTION ? yes : 0;
  }

  bool settle() {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!plugin_->wait_until(&halvane_plugin_settled, 200))
      if (std::chrono::steady_clock::now() > deadline) return false;
    plugin_->tick();
    return true;
  }
  bool render(std::string const& name);
  bool same(std::string const& a, std::string const& b);
  bool play(double seconds, bool silence, play_end end);

  std::string folder_;
  std::unique_ptr<aax_host::plugin_instance> plugin_;
  std::deque<std::string> dialog_answers_;
  std::deque<int> box_answers_;
  std::map<std::string, std::vector<float>> renders_;  // interleaved stereo
  burst_signal signal_;
  long long round_frames_ = 0;  // frames played since the last timer round
};

// An impulse, then a decaying noise burst: enough to hear every path of the program.
bool session::render(std::string const& name) {
  if (!settle()) {
    std::fprintf(stderr, "the plug-in did not settle\n");
    return false;
  }
  int const rate = static_cast<int>(plugin_->sample_rate());
  int const frames = rate * 3 / 2, block = 256;
  int const ins = plugin_->input_channels(), outs = plugin_->output_channels();
  std::vector<float> in_buffers[2] = {std::vector<float>(block), std::vector<float>(block)};
  std::vector<float> out_buffers[2] = {std::vector<float>(block), std::vector<float>(block)};
  float const* in[2] = {in_buffers[0].data(), in_buffers[1].data()};
  float* out[2] = {out_buffers[0].data(), out_buffers[1].data()};
  std::vector<float>& result = renders_[name];
  result.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  uint32_t noise = 12345;
  for (int done = 0; done < frames; done += block) {
    int const n = std::min(block, frames - done);
    for (int c = 0; c < ins; ++c)
      for (int i = 0; i < n; ++i) {
        int const t = done + i;
        noise = noise * 1664525u + 1013904223u;
        float const burst = t >= rate / 4 && t < rate / 2
                                ? (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * 0.25f *
                                      std::exp(-8.0f * static_cast<float>(t - rate / 4) / static_cast<float>(rate))
                                : 0.0f;
        in_buffers[c][static_cast<std::size_t>(i)] = (t == 0 ? 0.5f : 0.0f) + burst;
      }
    plugin_->process(in, out, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c)
        result[static_cast<std::size_t>(done + i) * 2 + static_cast<std::size_t>(c)] =
            out_buffers[std::min(c, outs - 1)][static_cast<std::size_t>(i)];
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::string const path = folder_ + "/" + name + ".wav";
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  sf_count_t const written = sf_writef_float(file, result.data(), frames);
  sf_close(file);
  if (written != frames) return false;
  std::printf("%s\n", path.c_str());
  return true;
}

bool session::same(std::string const& a, std::string const& b) {
  auto const first = renders_.find(a), second = renders_.find(b);
  if (first == renders_.end() || second == renders_.end() || first->second.size() != second->second.size()) {
    std::fprintf(stderr, "no two renders named %s and %s\n", a.c_str(), b.c_str());
    return false;
  }
  float peak = 0.0f, difference = 0.0f;
  for (std::size_t i = 0; i < first->second.size(); ++i) {
    peak = std::max(peak, std::fabs(first->second[i]));
    difference = std::max(difference, std::fabs(first->second[i] - second->second[i]));
  }
  if (!(peak > 0.0f) || !(difference <= 1e-5f * peak)) {
    std::fprintf(stderr, "renders %s and %s differ: peak %g, largest difference %g\n", a.c_str(), b.c_str(), peak,
                 difference);
    return false;
  }
  return true;
}

// The blocks go through the plug-in on this thread, and the timer rounds come between them as the audio's clock
// passes each round: a script sees the same rounds at the same audio on every run. A block waits for its time
// on the real clock, so that the engine's own threads run beside the audio as they do in a host.
//
// Waiting for the lamp. The editor's pass, every eleventh round, reads the state block that the round before it
// filled from the engine. Once the state block shows a rebuild, the next round comes at once, as late as the pass,
// so that the pass reads that same state: the lamp lights however soon the rebuild is over. A rebuild that begins
// and ends between two rounds (on a machine busy enough to hold this thread back through all of it) never reaches
// the state block; so both waits also ask the plug-in, and count as done what is done there: nothing under way or
// asked for, in the engine or on its way to it, from before one of the editor's passes on. `until lit` then says so
// at once rather than after a minute, and `until dark` does not end before the rebuild that a `set` asked for is
// done and shown.
bool session::play(double seconds, bool silence, play_end end) {
  float const rate = plugin_->sample_rate();
  auto const round_length = static_cast<long long>(rate) * round_ms / 1000;
  auto const frames = static_cast<long long>(std::llround(seconds * rate));
  int const ins = plugin_->input_channels(), outs = plugin_->output_channels();
  std::vector<std::vector<float>> in_buffers(static_cast<std::size_t>(ins), std::vector<float>(host_block));
  std::vector<std::vector<float>> out_buffers(static_cast<std::size_t>(outs), std::vector<float>(host_block));
  std::vector<float*> in, out;
  for (auto& b : in_buffers) in.push_back(b.data());
  for (auto& b : out_buffers) out.push_back(b.data());
  auto lamp_lit = [this] {
    RodaZavo_View* v = view();
    CControl const* lamp = v ? v->find_control(halvane_layout::tag::busy_lamp) : nullptr;
    return lamp && lamp->getValue() >= 1.0f;
  };
  auto state_busy = [this] {  // what the editor's next pass will read
    RodaZavo_View* v = view();
    if (!v) return false;
    v->update_plugin_snapshot();
    return v->plugin_snapshot->ir_busy != 0;
  };
  auto fail = [](char const* why) {
    std::fprintf(stderr, "%s\n", why);
    return false;
  };
  long long rounds = 0;       // timer rounds played
  long long quiet_from = -1;  // rounds played when the plug-in was found quiet, as it has been since; -1: it is not
  bool asked = false;         // a rebuild was under way or asked for during the wait
  auto const start = std::chrono::steady_clock::now();
  for (long long done = 0; done < frames;) {
    int const n = static_cast<int>(std::min<long long>(host_block, frames - done));
    if (silence)
      for (auto& b : in_buffers) std::fill(b.begin(), b.end(), 0.0f);
    else
      signal_.fill(in.data(), ins, n, rate);
    plugin_->process(in.data(), out.data(), n);
    done += n;
    for (round_frames_ += n; round_frames_ >= round_length; round_frames_ -= round_length) {
      now_ms += round_ms;
      plugin_->tick();
      ++rounds;
      if (end == play_end::lamp_lit && lamp_lit()) return true;
    }
    if (end != play_end::time) {
      bool const busy = state_busy();
      if (end == play_end::lamp_lit && busy) {
        // The next round is the editor's pass, on this same state, whatever the audio's clock says.
        now_ms += (rounds_per_pass + 1) * round_ms;
        plugin_->tick();
        return lamp_lit() || fail("the busy lamp stayed dark through the editor's pass during an IR rebuild");
      }
      bool const quiet = !busy && halvane_plugin_settled(*plugin_);
      asked = asked || !quiet;
      if (!quiet)
        quiet_from = -1;
      else if (quiet_from < 0)
        quiet_from = rounds;
      // The first round after it may bring a pass that reads the state from before; the next pass comes within
      // eleven rounds more.
      if (quiet && rounds - quiet_from > rounds_per_pass + 1) {
        if (end == play_end::lamp_dark && !lamp_lit()) return true;
        if (end == play_end::lamp_lit)
          return fail(asked ? "the IR rebuild began and ended between two timer rounds, so the busy lamp never lit"
                            : "no IR rebuild is under way or asked for, so the busy lamp cannot light");
      }
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(done) / rate));
  }
  if (end == play_end::time) return true;
  std::fprintf(stderr, "the busy lamp was not %s within %.0f s\n", end == play_end::lamp_lit ? "lit" : "dark",
               lamp_wait_s);
  return false;
}

// The control drawn at `where` (in the parent's coordinates of `container`): the topmost showing one, whether or
// not it takes clicks.
CControl* control_drawn_at(CViewContainer const* container, CPoint where) {
  CPoint const local(where.x - container->getViewSize().left, where.y - container->getViewSize().top);
  for (long i = container->getNbViews() - 1; i >= 0; --i) {
    CView* view = container->getView(i);
    if (!view->isVisible() || !view->getViewSize().pointInside(local)) continue;
    if (auto* control = dynamic_cast<CControl*>(view)) return control;
    if (auto* inner = dynamic_cast<CViewContainer*>(view))
      if (CControl* found = control_drawn_at(inner, local)) return found;
  }
  return nullptr;
}

// What a control shows, as `read` prints it.
std::string shown_by(CControl const& control) {
  char line[320];
  if (auto const* edit = dynamic_cast<CTextEdit const*>(&control)) {
    std::snprintf(line, sizeof line, "text \"%s\"", edit->shownText().c_str());
  } else if (auto const* label = dynamic_cast<CTextLabel const*>(&control)) {
    std::snprintf(line, sizeof line, "text \"%s\"", label->getText());
  } else if (auto const* display = dynamic_cast<CParamDisplay const*>(&control)) {
    std::snprintf(line, sizeof line, "text \"%s\"", display->valueText().c_str());
  } else if (auto const* meter = dynamic_cast<CVuMeter const*>(&control)) {
    CRect const& size = meter->getViewSize();
    std::snprintf(line, sizeof line, "lit %ld of %ld", static_cast<long>(meter->litLength()),
                  static_cast<long>(size.bottom - size.top));
  } else {
    std::snprintf(line, sizeof line, "value %g", static_cast<double>(control.getValue()));
  }
  return line;
}

// The menu with the tag among the menus under `root` and their sub-menus, or null.
COptionMenu* find_menu(CViewContainer const* root, long tag) {
  COptionMenu* found = nullptr;
  view_tree::for_each_view(root, [&](CView* v) {
    if (!found) found = find_menu_by_tag(dynamic_cast<COptionMenu*>(v), tag);
  });
  return found;
}

// The shipped defaults hide the Presets page: say so, and how a script shows it, rather than that it is not there.
char const presets_hidden_text[] =
    "the Presets page is hidden while the setting \"HidePresets\" is 1 (tab 9, choose 415 0, reopen shows it)";

// True when the control or menu with the tag is on the Presets page that the settings keep out of the editor.
bool on_hidden_presets_page(RodaZavo_View const* view, long tag) {
  if (!view->presets_hidden || !view->presets_container) return false;
  bool found = find_menu(view->presets_container, tag) != nullptr;
  view_tree::for_each_control(view->presets_container, tag, [&](CControl*) { found = true; });
  return found;
}

// ---- numbers ----

constexpr long long most_pixels = 1000000;  // coordinates and distances, either sign
constexpr double most_notches = 1000.0;     // wheel distances, either sign

// The next word as a whole number within [low, high], all of it: "-1e308" or "12abc" is no whole number.
bool read_whole(std::istream& in, long long low, long long high, long long& value) {
  std::string word;
  if (!(in >> word)) return false;
  char const* const end = word.data() + word.size();
  auto const [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

// The word as a finite decimal number within [low, high], all of it, neither overflowing nor underflowing.
bool decimal(std::string const& word, double low, double high, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(word.c_str(), &end);
  return !word.empty() && end == word.c_str() + word.size() && errno != ERANGE && std::isfinite(value) &&
         value >= low && value <= high;
}

// A point in window pixels: X Y.
bool read_point(std::istream& in, CPoint& at) {
  long long x = 0, y = 0;
  if (!read_whole(in, -most_pixels, most_pixels, x) || !read_whole(in, -most_pixels, most_pixels, y)) return false;
  at = CPoint(x, y);
  return true;
}

// ---- what a click reaches ----

// The first control a click at `where` (in the parent's coordinates of `container`) is offered, going down the
// views as the kit does: topmost child first, into containers. Views that are not controls let it through.
CControl* first_control_at(CViewContainer const* container, CPoint where, long buttons) {
  CPoint const local(where.x - container->getViewSize().left, where.y - container->getViewSize().top);
  for (long i = container->getNbViews() - 1; i >= 0; --i) {
    CView* view = container->getView(i);
    if (!view->hitTest(local, buttons)) continue;
    if (auto* control = dynamic_cast<CControl*>(view)) return control;
    if (auto* inner = dynamic_cast<CViewContainer*>(view))
      if (CControl* found = first_control_at(inner, local, buttons)) return found;
  }
  return nullptr;
}

// Why a click at `at` (window pixels) would not reach the control; null when it would.
char const* unreachable(RodaZavo_View* view, CControl* control, CPoint at, long buttons) {
  CView const* top = control;
  for (; top->getParentView(); top = top->getParentView())
    if (!top->isVisible()) return "the control is hidden";
  if (top != view) return "the control's page is not showing";
  if (!view->getViewSize().pointInside(at)) return "the control lies outside the window";
  CControl const* reached = first_control_at(view, at, buttons);
  if (reached == control) return nullptr;
  return reached ? "another control lies over the control" : "the control takes no clicks";
}

// Where a tag is when no showing page holds it.
char const* missing_tag(RodaZavo_View* view, long tag) {
  bool elsewhere = false;
  view_tree::for_each_control(view, tag, [&](CControl*) { elsewhere = true; });
  if (elsewhere) return "the control with that tag is on a page that is not showing (select it with tab)";
  return on_hidden_presets_page(view, tag) ? presets_hidden_text : "no control has that tag";
}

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
  if (command == "click-tag" || command == "drag-tag") {
    long long tag = -1, dx = 0, dy = 0;
    if (!read_whole(in, LONG_MIN, LONG_MAX, tag)) return fail("expected a tag (a whole number)");
    if (command == "drag-tag" &&
        (!read_whole(in, -most_pixels, most_pixels, dx) || !read_whole(in, -most_pixels, most_pixels, dy)))
      return fail("expected DX DY in whole pixels, -1000000 .. 1000000");
    CControl* control = v->find_control(tag);
    if (!control) return fail(missing_tag(v, tag));
    CRect const& size = control->getViewSize();
    CPoint at = control->localToFrame(CPoint((size.left + size.right) / 2, (size.top + size.bottom) / 2));
    std::string mod;
    in >> mod;
    long const bits = modifier_bits(mod);
    long const buttons = (bits & kRButton) ? bits : (kLButton | bits);
    if (char const* why = unreachable(v, control, at, buttons)) return fail(why);
    v->onMouseDown(at, buttons);
    for (int step = 1; command == "drag-tag" && step <= 10; ++step) {
      CPoint p(at.x + dx * step / 10, at.y + dy * step / 10);
      v->onMouseMoved(p, buttons);
    }
    CPoint end(at.x + dx, at.y + dy);
    v->onMouseUp(end, buttons);
  } else if (command == "choose") {
    long long tag = -1, item = -1;
    if (!read_whole(in, LONG_MIN, LONG_MAX, tag) || !read_whole(in, LLONG_MIN, LLONG_MAX, item))
      return fail("expected a tag and an item (whole numbers)");
    COptionMenu* menu = find_menu(v, tag);
    if (!menu) return fail(on_hidden_presets_page(v, tag) ? presets_hidden_text : "no menu has that tag");
    if (item < 0 || item >= menu->getNbEntries()) return fail("the menu has no such item");
    menu->setValue(static_cast<float>(item));
    v->valueChanged(menu);
  } else if (command == "dialog") {
    std::string path;
    if (!(in >> std::ws) || !std::getline(in, path) || path.empty()) return fail("expected a path");
    dialog_answers_.push_back(path);
    return true;
  } else if (command == "answer") {
    std::string word;
    in >> word;
    if (word != "yes" && word != "no") return fail("expected yes or no");
    box_answers_.push_back(word == "yes" ? 1 : 0);
    return true;
  } else if (command == "expect") {
    std::string id, word;
    if (!(in >> id >> word)) return fail("expected an identifier and a value");
    bool const unequal = word == "!=";
    if (unequal && !(in >> word)) return fail("expected a value");
    double value = 0.0;
    if (!decimal(word, -HUGE_VAL, HUGE_VAL, value)) return fail("expected a finite number");
    if (plugin_->parameter_index(id) < 0) return fail("no such parameter");
    double const is = plugin_->parameter_value(id);
    if ((std::fabs(is - value) <= 1e-4) == unequal) {
      std::fprintf(stderr, "line %d: %s is %.6f\n", number, id.c_str(), is);
      return false;
    }
    return true;
  } else if (command == "settle") {
    if (!settle()) return fail("the plug-in did not settle");
    idle(15);
    return true;
  } else if (command == "render") {
    std::string name;
    if (!(in >> name)) return fail("expected a name");
    return render(name);
  } else if (command == "same") {
    std::string a, b;
    if (!(in >> a >> b)) return fail("expected two names");
    return same(a, b);
  } else if (command == "reopen") {
    std::vector<unsigned char> const chunk = plugin_->save_chunk();
    close();
    open(&chunk);
    if (!settle()) return fail("the reopened plug-in did not settle");
    if (!plugin_->chunk_matches(chunk)) return fail("the reopened state differs from the saved chunk");
    return true;
  } else if (command == "set") {
    std::string id, word;
    double value = 0.0;
    if (!(in >> id >> word) || !decimal(word, 0.0, 1.0, value))
      return fail("expected an identifier and a value, 0 .. 1");
    if (plugin_->parameter_index(id) < 0) return fail("no such parameter");
    if (plugin_->set_parameter(id, value) != AAX_SUCCESS) return fail("the plug-in refused the value");
    return true;
  } else if (command == "play") {
    std::string word, kind;
    if (!(in >> word)) return fail("expected a length in seconds or until lit|dark");
    if (word == "until") {
      in >> kind;
      if (kind != "lit" && kind != "dark") return fail("expected until lit or until dark");
      return play(lamp_wait_s, false, kind == "lit" ? play_end::lamp_lit : play_end::lamp_dark);
    }
    double seconds = 0.0;
    if (!decimal(word, 0.0, longest_play_s, seconds)) return fail("expected a length in seconds, 0 .. 600");
    if (in >> kind && kind != "silence") return fail("expected silence or nothing after the length");
    return play(seconds, kind == "silence", play_end::time);
  } else if (command == "read") {
    CPoint at;
    if (!read_point(in, at)) return fail("expected X Y in whole pixels, -1000000 .. 1000000");
    CControl const* control = control_drawn_at(v, at);
    if (!control) return fail("no control is drawn there");
    std::printf("read %ld %ld: %s\n", static_cast<long>(at.x), static_cast<long>(at.y), shown_by(*control).c_str());
    return true;
  } else if (command == "click" || command == "drag" || command == "wheel" || command == "hover") {
    CPoint at;
    if (!read_point(in, at)) return fail("expected X Y in whole pixels, -1000000 .. 1000000");
    if (command == "hover") {
      v->onMouseMoved(at, 0);
    } else if (command == "wheel") {
      std::string word;
      double distance = 0.0;
      if (!(in >> word) || !decimal(word, -most_notches, most_notches, distance))
        return fail("expected a distance, -1000 .. 1000");
      std::string mod;
      in >> mod;
      v->onWheel(at, static_cast<float>(distance), modifier_bits(mod));
    } else if (command == "click") {
      std::string mod;
      in >> mod;
      long const bits = modifier_bits(mod);
      long const buttons = (bits & kRButton) ? bits : (kLButton | bits);
      v->onMouseDown(at, buttons);
      v->onMouseUp(at, buttons);
    } else {
      CPoint end;
      if (!read_point(in, end)) return fail("expected X1 Y1 X2 Y2 in whole pixels, -1000000 .. 1000000");
      std::string mod;
      in >> mod;
      long const buttons = kLButton | modifier_bits(mod);
      CPoint const start = at;
      v->onMouseDown(at, buttons);
      for (int step = 1; step <= 10; ++step) {
        CPoint p(start.x + (end.x - start.x) * step / 10, start.y + (end.y - start.y) * step / 10);
        v->onMouseMoved(p, buttons);
      }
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
    std::string word;
    in >> word;
    CTabView* tabs = v->top_tab_view;
    bool const lower = word == "lower";
    if (lower) {
      tabs = v->lower_tab_view;
      in >> word;
    }
    std::istringstream number(word);
    long long page = -1;
    if (!read_whole(number, 0, LONG_MAX, page) || !tabs || !tabs->selectTab(static_cast<long>(page)))
      return fail(lower && page == 1 && v->presets_hidden ? presets_hidden_text : "no such page");
  } else if (command == "browse") {
    std::string folder;
    std::getline(in >> std::ws, folder);
    if (folder.empty()) return fail("expected a folder");
    // The browser lives on while the lower pane shows another page (or none): it is there when shown again.
    bool has_browser = false;
    view_tree::for_each_control(v, halvane_layout::tag::browser_folder, [&](CControl*) { has_browser = true; });
    if (!v->binding || !has_browser) return fail("the editor has no file browser");
    // As a folder line: a folder that cannot be listed is refused rather than shown as an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing) return fail("the folder cannot be read");
    v->binding->browser_go_to_folder(folder);
  } else if (command == "idle") {
    long long rounds = 0;
    if (!read_whole(in, 0, INT_MAX, rounds)) return fail("expected a number of rounds, 0 or more");
    idle(static_cast<int>(rounds));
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
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (!std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "cannot make the output folder %s%s%s\n", argv[1], error ? ": " : "",
                 error ? error.message().c_str() : " (a file has that name)");
    return 1;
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
