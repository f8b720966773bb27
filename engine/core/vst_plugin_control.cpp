// Engine control entry points (host bridge), the bank copy, getParameter and the published state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/message_title.h"
#include "engine/program/program_words.h"
#include "engine/program/word_ranges.h"
#include "engine/program/switch_words.h"
#include "platform/message_box.h"
#include "engine/core/post_eq_band.h"
#include "engine/core/vst_plugin.h"

namespace {

// Passed to the plain flag stores below: whatever a thread wrote before raising the flag is
// visible to a thread that reads the flag with acquire.
constexpr auto release = std::memory_order_release;

}  // namespace

// Takes over a whole bank under bank_mutex and hands the audio thread a fresh view before letting
// go, so that bank, chosen program, move count and file choices change as one step for whoever
// reads them under the lock. moves_through is the post number of the last host move the source
// already holds.
void VST_Plugin::replace_bank(program_bank const& source, int program_index, uint64_t moves_through,
                              bool program_load) {
  std::lock_guard<std::mutex> lock(bank_mutex);
  copy_bank(bank, source);
  // A damaged bank or a host sending garbage must not reach the audio: a NaN word would poison the mixer's
  // smoothing and the effects for good, a finite word far outside 0..1 makes gains of +inf.
  for (VST_Plugin_Program& p : bank) clamp_program_words(p);
  // An index out of range keeps the program chosen before, whose words are now those of the new
  // bank.
  if (program_index >= 0 && program_index < bank_size) current_program = &bank[program_index];
  // The mark only rises. If a bank made earlier could lower it, moves already held would count as
  // newer than the bank and be written over it again.
  bank_moves_through_ = std::max(bank_moves_through_, moves_through);
  // Other files named for a slot (chosen, given way, another program's) are another choice of them; so are the
  // files of a program loaded. Counted with the bank, so that a rebuild reads the two together.
  for (int slot : {1, 2}) {
    std::string const a = program_path_text(slot == 1 ? current_program->ir1a_path : current_program->ir2a_path);
    std::string const b = program_path_text(slot == 1 ? current_program->ir1b_path : current_program->ir2b_path);
    // A reference, so the assignments below update the stored pair. With a.wav and b.wav stored, a
    // bank naming the same two leaves the count alone, while a.wav and an empty second path raises
    // it by one. A program load raises it even for an equal pair.
    std::string(&named)[2] = bank_files_[slot - 1];
    if (!program_load && a == named[0] && b == named[1]) continue;
    named[0] = a;
    named[1] = b;
    ++file_choices_[slot - 1];
  }
  publish_audio_view();
}

// An index out of range changes nothing. The view is published under the same lock, because
// publish_audio_view reads current_program and works on the back view.
void VST_Plugin::select_program(int program_index) {
  if (program_index < 0 || program_index >= bank_size) return;
  std::lock_guard<std::mutex> lock(bank_mutex);
  current_program = &bank[program_index];
  publish_audio_view();
}

// Records that a slot's files were refused and clears their names from the current program. slot
// must be 1 or 2, since slot - 1 is used as an index. The record is made even when no name is
// cleared.
void VST_Plugin::give_way_to_default_ir(int slot, char const* path_a, char const* path_b) {
  std::lock_guard<std::mutex> lock(bank_mutex);
  refused_ir_files& r = refused_[slot - 1];
  ++r.count;
  // The index of the program, found from its distance to the start of the bank; copy_engine_state
  // passes it on with the rest of the record.
  r.program = static_cast<int32_t>(current_program - bank.data());
  set_program_path(r.path_a, path_a);
  set_program_path(r.path_b, path_b);
  // Each only while the program still names it: a file chosen meanwhile has the last word.
  bool changed = false;
  auto give_way = [&](char (&field)[program_path_bytes], char const* path) {
    // An empty path stands for a file that was not refused, so its field is left as it is. The
    // text is compared rather than the pointer, because the caller's path is a string of its own.
    if (path[0] == '\0' || program_path_text(field) != path) return;
    set_program_path(field, "");
    changed = true;
  };
  give_way(slot == 1 ? current_program->ir1a_path : current_program->ir2a_path, path_a);
  give_way(slot == 1 ? current_program->ir1b_path : current_program->ir2b_path, path_b);
  // The audio view needs replacing only if a field was really cleared.
  if (changed) publish_audio_view();
}

// Slot 1 is passed only because the longer form needs a valid slot; its count is dropped and the
// program copied is the same for either slot.
VST_Plugin_Program VST_Plugin::current_program_copy() const {
  uint32_t choices = 0;
  return current_program_copy(1, choices);
}

// Gives the program as it should sound now: the bank's words with the newer host moves on top,
// clamped. choices receives the slot's file choice count, read under the same lock as the paths,
// so a caller can later tell whether the files it worked from are still the ones chosen.
VST_Plugin_Program VST_Plugin::current_program_copy(int slot, uint32_t& choices) const {
  VST_Plugin_Program copy;
  uint64_t through = 0;
  {
    std::lock_guard<std::mutex> lock(bank_mutex);
    copy_program(copy, *current_program);
    through = bank_moves_through_;
    choices = file_choices_[slot - 1];
  }
  // Works on the private copy, so bank_mutex is already free. through was read together with the
  // program; a later value could belong to a bank this copy does not hold, and moves would be
  // lost.
  write_host_moves(copy, nullptr, through);
  clamp_program_words(copy);
  return copy;
}

// Tells whether taking over this bank and index would leave the engine as it is. Both sides are
// brought to the same state of host moves and clamped before they are compared, and a slot that is
// on but silent for want of its file counts as a difference.
bool VST_Plugin::plays(program_bank const& source, int program_index, uint64_t moves_through) const {
  if (program_index < 0 || program_index >= bank_size) return false;
  VST_Plugin_Program now_current, now_first, then_current, then_first;
  uint64_t through = 0;
  {
    std::lock_guard<std::mutex> lock(bank_mutex);
    copy_program(now_current, *current_program);
    copy_program(now_first, bank[0]);
    through = bank_moves_through_;
  }
  copy_program(then_current, source[static_cast<std::size_t>(program_index)]);
  copy_program(then_first, source[0]);
  write_host_moves(now_current, &now_first, through);
  // The larger mark is the one replace_bank would keep. With 10 for the engine's bank and 12 for
  // the source, move 11 is written over the present side only, as the source should hold it
  // already, and move 13 is written over both.
  write_host_moves(then_current, &then_first, std::max(through, moves_through));
  // replace_bank clamps what it takes, so an unclamped source would differ from its own result.
  for (VST_Plugin_Program* p : {&now_current, &now_first, &then_current, &then_first}) clamp_program_words(*p);
  // A slot that is off plays no file: it reads its own again when it is switched on. One that plays on what it
  // loaded from the file it cannot read now plays that file as the state names it.
  for (int slot : {1, 2}) {
    // The file could not be read and nothing loaded earlier is being played in its place.
    bool const silent_for_it = file_unread_[slot - 1].load(std::memory_order_acquire) &&
                               !file_kept_[slot - 1].load(std::memory_order_acquire);
    if (silent_for_it && decode_slot_layout(now_current, slot).on) return false;
  }
  // The whole structs are compared, so a different program name or file path counts as well as a
  // different setting. Program 0 is compared too, because it holds the master gain and mix locks
  // that apply to whichever program is current.
  return std::memcmp(&now_current, &then_current, sizeof now_current) == 0 &&
         std::memcmp(&now_first, &then_first, sizeof now_first) == 0;
}

// Writer's side of a three-way exchange of views: one is being filled, one waits in the middle and
// one is being played. The callers hold bank_mutex, which keeps writers apart; the audio thread
// needs no lock for its side.
void VST_Plugin::publish_audio_view() {
  audio_view& slot = views_[view_back_];
  copy_program(slot.current, *current_program);
  copy_program(slot.first, bank[0]);
  clamp_program_words(slot.current);
  clamp_program_words(slot.first);
  slot.moves_through = bank_moves_through_;
  // With back 2 and middle 1, the middle becomes 2 marked fresh and view 1 is the next to fill;
  // the mask 3 drops the mark from the index that comes back. If the audio thread had not taken
  // view 1 yet, it is simply overwritten next time, so the newest view wins.
  view_back_ = view_middle_.exchange(view_back_ | view_fresh, std::memory_order_acq_rel) & 3;
}

// Never waits: takes the newest complete view when the bridge has published one since the last step, with the
// host's moves that its bank did not hold yet.
void VST_Plugin::refresh_audio_view() {
  bool const fresh = (view_middle_.load(std::memory_order_acquire) & view_fresh) != 0;
  if (fresh) {
    // The index handed back carries no fresh mark, so the next step does not take the same view
    // twice. The writer may swap in a newer view between the load and this exchange, which then
    // just yields that one.
    view_front_ = view_middle_.exchange(view_front_, std::memory_order_acq_rel) & 3;
    view_ = &views_[view_front_];
  }
  // Moves come before the tempo: a move may switch a tempo lock, and play_host_tempo reads the
  // locks from this view.
  play_host_moves(fresh);
  play_host_tempo(view_->current);
}

// Stores the latest value a host gave one parameter; slot is the parameter's index here, not an
// IR. A second move of the same parameter replaces the first.
void VST_Plugin::take_host_move(int slot, int word, float value, uint64_t post, uint32_t needs) {
  // Post 0 marks an entry without a move: readers want a post above their mark, which 0 can't be.
  if (slot < 0 || slot >= parameter_count || post == 0) return;
  host_move& m = host_moves_[static_cast<std::size_t>(slot)];
  m.word.store(word, std::memory_order_relaxed);
  m.value.store(value, std::memory_order_relaxed);
  m.needs.store(needs, std::memory_order_relaxed);
  // Stored last, with release, so that a reader who sees this post through acquire also sees the
  // word, value and needs written before it.
  m.post.store(post, std::memory_order_release);
  // Raised after the entry is complete. Readers look at this one count before going through the
  // whole table.
  host_moves_taken_.fetch_add(1, std::memory_order_release);
  // The IR thread reads the program with the move written over it (current_program_copy).
  if (needs & need_ir1_full) signal_recompute_ir1_full();
  else if (needs & need_ir1_partial) signal_recompute_ir1_partial();
  if (needs & need_ir2_full) signal_recompute_ir2_full();
  else if (needs & need_ir2_partial) signal_recompute_ir2_partial();
}

// Writes over the given copies each move with a post above through. It marks nothing as played, so
// several threads can do this on copies of their own. first may be null when the caller has no use
// for program 0.
void VST_Plugin::write_host_moves(VST_Plugin_Program& current, VST_Plugin_Program* first, uint64_t through) const {
  // Until the first move arrives there is nothing to write, and the table need not be searched.
  if (host_moves_taken_.load(std::memory_order_acquire) == 0) return;
  for (int i = 0; i < parameter_count; ++i) {
    host_move const& m = host_moves_[static_cast<std::size_t>(i)];
    if (m.post.load(std::memory_order_acquire) > through)
      store_host_value(current, first, m.word.load(std::memory_order_relaxed), m.value.load(std::memory_order_relaxed));
  }
}

// A move the view's bank already holds plays as the bank has it: the bridge gives the effects its settings. A
// later one is written over every view the audio thread takes until a bank holds it, and its effects take it
// once, and again whenever the bridge has set them from a bank without it.
void VST_Plugin::play_host_moves(bool fresh_view) {
  uint64_t const taken = host_moves_taken_.load(std::memory_order_acquire);
  // The bridge raises this count under audio_lock together with the settings it makes, so a change
  // here means the effects may have been set from a program without the latest moves.
  uint32_t const set = effects_set_.load(std::memory_order_relaxed);
  bool const moved = taken != host_moves_seen_;
  bool const effects_reset = set != effects_set_seen_;
  // Most of the cost is in the loop below, which is skipped when there is no new view, no new move
  // and no effect set by the bridge.
  if (taken == 0 || !(fresh_view || moved || effects_reset)) return;
  host_moves_seen_ = taken;
  effects_set_seen_ = set;
  // The front view belongs to the audio thread until its next exchange, so it can be written
  // without a lock.
  audio_view& v = views_[view_front_];
  uint32_t needs = 0;
  for (int i = 0; i < parameter_count; ++i) {
    host_move const& m = host_moves_[static_cast<std::size_t>(i)];
    uint64_t const post = m.post.load(std::memory_order_acquire);
    // Take a move with post 12. A view marked 10 gets it written in and its effects set once. A
    // next view marked 11 lacks it, so the word is written again, but the effects are left alone
    // unless the bridge has set them. A view marked 12 skips it.
    if (post <= v.moves_through) continue;
    int const word = m.word.load(std::memory_order_relaxed);
    store_host_value(v.current, &v.first, word, m.value.load(std::memory_order_relaxed));
    uint64_t& played = moves_played_[static_cast<std::size_t>(i)];
    if (post != played || effects_reset) needs |= m.needs.load(std::memory_order_relaxed);
    played = post;
  }
  // Set once after the loop, so that several moves on one effect cost a single pass and each
  // effect sees all the new words together.
  set_effects(needs, v.current);
}

// Takes no lock of its own and reads only the program given, so it suits the audio thread, where
// the update_ methods would copy the program under bank_mutex.
void VST_Plugin::set_effects(uint32_t needs, VST_Plugin_Program const& p) {
  if (needs & need_master_delay) set_delay(1, p);
  if (needs & need_ir1_delay) set_delay(2, p);
  if (needs & need_ir2_delay) set_delay(3, p);
  if (needs & need_master_chorus) set_chorus(1, p);
  if (needs & need_ir1_chorus) set_chorus(2, p);
  if (needs & need_ir2_chorus) set_chorus(3, p);
  if (needs & need_ir1_pitch) set_pitch_delay_mod(1, p);
  if (needs & need_ir2_pitch) set_pitch_delay_mod(2, p);
  // The bits of the five bands must follow one another: b = 2 tests the bit two places above that
  // of band 1.
  for (int b = 0; b < 5; ++b)
    if (needs & (need_post_eq_band1 << b)) load_master_filter_band(b, p);
}

// The three arguments are IR1, IR2 and reload. The partial requests leave the reload flags
// untouched; the full ones raise them as well.
void VST_Plugin::signal_recompute_ir1_partial() { ask_for_rebuild(true, false, false); }
void VST_Plugin::signal_recompute_ir2_partial() { ask_for_rebuild(false, true, false); }
void VST_Plugin::signal_recompute_both_partial() { ask_for_rebuild(true, true, false); }
void VST_Plugin::signal_recompute_ir1_full() { ask_for_rebuild(true, false, true); }
void VST_Plugin::signal_recompute_ir2_full() { ask_for_rebuild(false, true, true); }
void VST_Plugin::signal_recompute_both_full() { ask_for_rebuild(true, true, true); }

// Asks again only for the slots whose file is marked unread; if neither is, the IR thread is left
// asleep.
void VST_Plugin::signal_reload_files_not_read() {
  bool const ir1 = file_unread_[0].load(std::memory_order_acquire);
  bool const ir2 = file_unread_[1].load(std::memory_order_acquire);
  if (ir1 || ir2) ask_for_rebuild(ir1, ir2, true);
}

// The flags first, then the count: a pass that reads the count finds the flags of every request it covers.
void VST_Plugin::ask_for_rebuild(bool ir1, bool ir2, bool reload) {
  // The reload flags go before the recompute flags, so that a pass which finds this request's
  // recompute flag finds its reload too. Without reload the flags are left alone, not cleared: an
  // earlier full request still waiting must keep its reload.
  if (reload) {
    if (ir1) reload_ir1_from_disk.store(1, release);
    if (ir2) reload_ir2_from_disk.store(1, release);
  }
  if (ir1) recompute_ir1.store(1, std::memory_order_seq_cst);
  if (ir2) recompute_ir2.store(1, std::memory_order_seq_cst);
  ir_work_asked_.fetch_add(1, std::memory_order_seq_cst);
  wake_ir_thread();
}

// The IR thread waits for its event between polls; a request wakes it at once. Before construction has
// started the thread, its first wait is construction's, which must not be cut short.
void VST_Plugin::wake_ir_thread() {
  if (enabled.load(std::memory_order_acquire) && ir_thread && ir_thread->event) SetEvent(ir_thread->event);
}
void VST_Plugin::signal_set_program_disable_audio() { program_change_pending.store(1, release); }

namespace {

// The words of one delay channel, IR1 naming; the other delays use their twins.
struct delay_channel_words {
  // The macro below fills these fields by position. Two floats swapped here would still compile
  // and send one setting in place of another.
  float toggle, mod, mod_rate, feedback, feedback_opposite, wet, tempo_lock, tempo;
  int32_t num, den;
};

struct delay_words {
  // One dry word serves both channels; ch[0] is left and ch[1] is right.
  float dry;
  delay_channel_words ch[2];
};

// which: 1 master, 2 IR1, 3 IR2.
delay_words read_delay_words(VST_Plugin_Program const& p, int which) {
// Pastes the prefix into the member names: with ir1, the first word read is p.ir1_delay_dry. The
// order must follow the two structs above.
#define HALVANE_DELAY(prefix)                                                                                       \
  delay_words {                                                                                                     \
    p.prefix##_delay_dry,                                                                                           \
        {{p.prefix##_delay_l_toggle, p.prefix##_delay_l_delay_mod, p.prefix##_delay_l_delay_mod_rate,              \
          p.prefix##_delay_l_feedback, p.prefix##_delay_l_feedback_opposite, p.prefix##_delay_l_wet,              \
          p.prefix##_delay_l_tempo_lock, p.prefix##_delay_l_tempo, p.prefix##_delay_l_note_num,                   \
          p.prefix##_delay_l_note_den},                                                                             \
         {p.prefix##_delay_r_toggle, p.prefix##_delay_r_delay_mod, p.prefix##_delay_r_delay_mod_rate,              \
          p.prefix##_delay_r_feedback, p.prefix##_delay_r_feedback_opposite, p.prefix##_delay_r_wet,              \
          p.prefix##_delay_r_tempo_lock, p.prefix##_delay_r_tempo, p.prefix##_delay_r_note_num,                   \
          p.prefix##_delay_r_note_den}},                                                                            \
  }
  switch (which) {
    case 1: return HALVANE_DELAY(master);
    case 2: return HALVANE_DELAY(ir1);
    default: return HALVANE_DELAY(ir2);
  }
#undef HALVANE_DELAY
}

struct chorus_words {
  // Filled by position as well, so the order must match the macro below.
  float feedback, width, dry, wet, delay_ms, delay_mod_ms, delay_mod_rate_hz, toggle;
};

chorus_words read_chorus_words(VST_Plugin_Program const& p, int which) {
#define HALVANE_CHORUS(prefix)                                                                                      \
  chorus_words {                                                                                                    \
    p.prefix##_feedback, p.prefix##_width, p.prefix##_dry, p.prefix##_wet, p.prefix##_delay_ms,                     \
        p.prefix##_delay_mod_ms, p.prefix##_delay_mod_rate_hz, p.prefix##_toggle                                    \
  }
  switch (which) {
    case 1: return HALVANE_CHORUS(chorus_master);
    case 2: return HALVANE_CHORUS(chorus_ir1);
    default: return HALVANE_CHORUS(chorus_ir2);
  }
#undef HALVANE_CHORUS
}

}  // namespace

// The delays, choruses and pitch units take their switch words as they stand and play them on above 0
// (set_toggle_unity), which is what the switch table says of them.
static_assert(switches::delay_on.rule == switch_rule::above_zero &&
              switches::chorus_on.rule == switch_rule::above_zero &&
              switches::pitch_section.rule == switch_rule::above_zero);

// The bridge's way to set a delay. The program is copied before audio_lock is taken, so the audio
// thread does not wait for bank_mutex or the copying.
void VST_Plugin::update_delay(int which) {
  VST_Plugin_Program const p = current_program_copy();
  {
    // The audio thread runs the delay under this lock; settings change between its chunks, never inside one.
    handover_lock lock(audio_lock);
    set_delay(which, p);
    // A host move may have come in after the copy was made, and the settings just written would
    // undo it. The raised count makes play_host_moves set the effects of the moves still
    // outstanding again.
    effects_set_.fetch_add(1, std::memory_order_relaxed);
  }
  engine_updated.store(1, release);
}

// Expects the caller to hold audio_lock or to be the audio thread. A delay that does not exist yet
// is passed over.
void VST_Plugin::set_delay(int which, VST_Plugin_Program const& p) {
  halvane_dsp::stereo_delay* d = which == 1 ? master_delay.get() : which == 2 ? ir1_delay.get() : ir2_delay.get();
  if (d) {
    delay_words const w = read_delay_words(p, which);
    d->set_dry_unity(w.dry, 0);
    d->set_dry_unity(w.dry, 1);
    for (int c = 0; c < 2; ++c) {
      delay_channel_words const& ch = w.ch[c];
      d->set_toggle_unity(ch.toggle, c);
      d->set_delay_mod_ms_unity(ch.mod, c);
      d->set_delay_mod_rate_hz_unity(ch.mod_rate, c);
      d->set_feedback_unity(ch.feedback, c);
      d->set_feedback_opposite_unity(ch.feedback_opposite, c);
      d->set_wet_unity(ch.wet, c);
    }
    // A channel locked to the tempo takes the engine's current one, another its own word from the
    // program. The two channels are decided separately.
    for (int c = 0; c < 2; ++c)
      d->set_tempo(switches::tempo_lock.is_on(w.ch[c].tempo_lock) ? tempo_bpm.load(std::memory_order_relaxed)
                                                                   : w.ch[c].tempo,
                   c);
    for (int c = 0; c < 2; ++c) d->set_num_den(w.ch[c].num, w.ch[c].den, c);
  }
}

// Follows the same steps as update_delay: copy, lock, set, raise the count, then report the
// update.
void VST_Plugin::update_chorus(int which) {
  VST_Plugin_Program const p = current_program_copy();
  {
    handover_lock lock(audio_lock);
    set_chorus(which, p);
    effects_set_.fetch_add(1, std::memory_order_relaxed);
  }
  engine_updated.store(1, release);
}

// Like set_delay, it leaves the locking to the caller and does nothing without a chorus.
void VST_Plugin::set_chorus(int which, VST_Plugin_Program const& p) {
  halvane_dsp::chorus* c = which == 1 ? master_chorus.get() : which == 2 ? ir1_chorus.get() : ir2_chorus.get();
  if (c) {
    chorus_words const w = read_chorus_words(p, which);
    c->set_feedback_unity(w.feedback);
    c->set_width_unity(w.width);
    c->set_dry_unity(w.dry);
    c->set_wet_unity(w.wet);
    c->set_delay_ms_unity(w.delay_ms);
    c->set_delay_mod_ms_unity(w.delay_mod_ms);
    c->set_delay_mod_rate_hz_unity(w.delay_mod_rate_hz);
    c->set_toggle_unity(w.toggle);
  }
}

// The tempo the bridge's pass brings is the one the tempo watch last passed on, which can be older than the one
// the host's blocks carry (the watch polls every half second): the newest is played, so that the bridge never
// takes back a tempo the audio road already plays.
void VST_Plugin::update_tempo(float bpm) {
  // With 120 from the watch and 124 from the host's blocks this gives 124; while no block has
  // brought a tempo the stored value is not above 0 and 120 is used.
  auto newest = [&] {
    float const carried = host_tempo_.load(std::memory_order_relaxed);
    return carried > 0.0f ? carried : bpm;
  };
  if (newest() == tempo_bpm.load(std::memory_order_relaxed)) return;
  VST_Plugin_Program const p = current_program_copy();
  // The audio thread reads the tempo when a host move sets a delay, under this lock.
  handover_lock lock(audio_lock);
  effects_set_.fetch_add(1, std::memory_order_relaxed);
  // Asked anew under the lock, since the host may have brought another tempo while the program was
  // being copied.
  set_locked_delays_tempo(newest(), p);
}

void VST_Plugin::take_host_tempo(float bpm) {
  // NaN, infinity, zero and negative tempos are dropped and the last good one stays.
  if (std::isfinite(bpm) && bpm > 0.0f) host_tempo_.store(bpm, std::memory_order_relaxed);
}

// Runs at each audio step but touches the delays only when the tempo differs from the one in use.
void VST_Plugin::play_host_tempo(VST_Plugin_Program const& p) {
  if (!tempo_from_block_.load(std::memory_order_relaxed)) return;
  float const bpm = host_tempo_.load(std::memory_order_relaxed);
  if (bpm > 0.0f && bpm != tempo_bpm.load(std::memory_order_relaxed)) set_locked_delays_tempo(bpm, p);
}

void VST_Plugin::set_locked_delays_tempo(float bpm, VST_Plugin_Program const& p) {
  struct channel_lock {
    halvane_dsp::stereo_delay* delay;
    int channel;
    float lock;
  };
  // Stored even when no channel is locked, because set_delay reads it when a lock is switched on
  // later.
  tempo_bpm.store(bpm, std::memory_order_relaxed);
  channel_lock const order[6] = {
      {master_delay.get(), 0, p.master_delay_l_tempo_lock}, {master_delay.get(), 1, p.master_delay_r_tempo_lock},
      {ir1_delay.get(), 0, p.ir1_delay_l_tempo_lock},       {ir1_delay.get(), 1, p.ir1_delay_r_tempo_lock},
      {ir2_delay.get(), 0, p.ir2_delay_l_tempo_lock},       {ir2_delay.get(), 1, p.ir2_delay_r_tempo_lock},
  };
  for (channel_lock const& c : order)
    if (c.delay && switches::tempo_lock.is_on(c.lock)) c.delay->set_tempo(bpm, c.channel);
  engine_updated.store(1, release);
}

void VST_Plugin::assign_pitch_delay_mod(int slot) {
  VST_Plugin_Program const p = current_program_copy();
  handover_lock lock(audio_lock);
  set_pitch_delay_mod(slot, p);
  effects_set_.fetch_add(1, std::memory_order_relaxed);
}

// Sets both sections of one IR twice over: in the pair of modulation units, and in the convolver
// if there is one. The caller sees to the locking, as with set_delay.
void VST_Plugin::set_pitch_delay_mod(int slot, VST_Plugin_Program const& p) {
  bool const first = slot == 1;
  halvane_dsp::pitch_mod* s1 = first ? ir1_pitch_mod_s1.get() : ir2_pitch_mod_s1.get();
  halvane_dsp::pitch_mod* s2 = first ? ir1_pitch_mod_s2.get() : ir2_pitch_mod_s2.get();
  float const t1 = first ? p.pitch_mod_ir1_section1_toggle : p.pitch_mod_ir2_section1_toggle;
  float const r1 = first ? p.pitch_mod_ir1_section1_mod_rate : p.pitch_mod_ir2_section1_mod_rate;
  float const d1 = first ? p.pitch_mod_ir1_section1_mod_depth : p.pitch_mod_ir2_section1_mod_depth;
  float const t2 = first ? p.pitch_mod_ir1_section2_toggle : p.pitch_mod_ir2_section2_toggle;
  float const r2 = first ? p.pitch_mod_ir1_section2_mod_rate : p.pitch_mod_ir2_section2_mod_rate;
  float const d2 = first ? p.pitch_mod_ir1_section2_mod_depth : p.pitch_mod_ir2_section2_mod_depth;
  if (s1 && s2) {
    s1->set_toggle_unity(t1, 0);
    s2->set_toggle_unity(t2, 0);
    s1->set_delay_mod_ms_unity(d1, 0);
    s2->set_delay_mod_ms_unity(d2, 0);
    s1->set_delay_mod_rate_hz_unity(r1, 0);
    s2->set_delay_mod_rate_hz_unity(r2, 0);
    // Channel 1 follows channel 0 at 99 percent, so a depth of 10 ms becomes 9.9 ms and the two
    // drift apart slowly. It reads back the converted values, so channel 0 must be set first.
    for (halvane_dsp::pitch_mod* m : {s1, s2}) {
      m->set_delay_mod_ms(m->get_delay_mod_ms(0) * 0.99f, 1);
      m->set_delay_mod_rate_hz(m->get_delay_mod_rate_hz(0) * 0.99f, 1);
    }
  }
  blended_convolver* b = first ? ir1_blended.get() : ir2_blended.get();
  if (b) {
    // Rate and depth are passed on only for a section that is on. The switch itself goes
    // afterwards in either case, so a section being switched on already has its settings.
    if (switches::pitch_section.is_on(t1)) {
      b->set_pitch_modulation_parameter(0, r1);
      b->set_pitch_modulation_parameter(1, d1);
    }
    b->set_pitch_modulation_parameter(4, t1);
    if (switches::pitch_section.is_on(t2)) {
      b->set_pitch_modulation_parameter(2, r2);
      b->set_pitch_modulation_parameter(3, d2);
    }
    b->set_pitch_modulation_parameter(5, t2);
  }
}

// Builds a fully wet unit without feedback. The modulation depth and rate are starting values that
// set_pitch_delay_mod replaces. Any unit already in the pointer is destroyed and no lock is taken,
// so the audio thread must not be using it.
void VST_Plugin::initialise_delay_pitch_mod(std::unique_ptr<halvane_dsp::pitch_mod>& slot) {
  slot = std::make_unique<halvane_dsp::pitch_mod>(sample_rate);
  for (int c = 0; c < 2; ++c) {
    slot->set_width(0.0f, c);
    slot->set_feedback(0.0f, c);
    slot->set_feedback_opposite(0.0f, c);
    slot->set_wet(1.0f, c);
    slot->set_dry(0.0f, c);
    slot->set_toggle(true, c);
    slot->set_delay_ms(1.0f, c);
    slot->set_delay_mod_ms(1.0f, c);
    slot->set_delay_mod_rate_hz(0.7f, c);
  }
  slot->silence_delay_lines();
}

// The program is copied before audio_lock is taken: the audio thread waits for no more than the coefficients.
void VST_Plugin::update_master_filter_coeffs_all() {
  VST_Plugin_Program const p = current_program_copy();
  handover_lock lock(audio_lock);
  for (int b = 0; b < 5; ++b) load_master_filter_band(b, p);
  effects_set_.fetch_add(1, std::memory_order_relaxed);
}

void VST_Plugin::update_master_filter_coeffs(int band) {
  VST_Plugin_Program const p = current_program_copy();
  handover_lock lock(audio_lock);
  load_master_filter_band(band, p);
  effects_set_.fetch_add(1, std::memory_order_relaxed);
}

// Bands run from 0 to 4; another number, or a band without its first filter, is ignored. The
// caller holds audio_lock or is the audio thread.
void VST_Plugin::load_master_filter_band(int band, VST_Plugin_Program const& p) {
  if (band < 0 || band > 4 || !master_eq[band][0]) return;
  halvane_dsp::biquad_filter_upsampling& f = *master_eq[band][0];
  load_post_eq_band(f, p, band, sample_rate, amplitude_only_normalisation != 0);
  f.compute_coeffs();
  // The coefficients are worked out once and the second filter takes its settings from the first,
  // so this must come after compute_coeffs.
  if (master_eq[band][1]) master_eq[band][1]->copy_settings(&f);
}

float VST_Plugin::getParameter(int index) const {
  // The cast turns a negative index into a very large one, -1 into 4294967295, so one comparison
  // covers both ends of 0 to 365.
  if (!enabled.load(std::memory_order_acquire) || static_cast<unsigned>(index) > 365u) return 0.0f;
  std::lock_guard<std::mutex> lock(bank_mutex);
  VST_Plugin_Program const& first = bank[0];
  VST_Plugin_Program const& p = *current_program;
  // The gain and mix depend on the locks kept in program 0, so the current program's own word is
  // not enough for these two.
  if (index == 0) return effective_master_gain(first, p);
  if (index == 1) return effective_master_mix(first, p);
  if (index == 330) return first.master_gain_lock_status;
  if (index == 331) return first.master_mix_lock_status;
  float const* value = parameter_value(p, index);
  return value ? *value : 0.0f;
}

// Works on a local copy and writes the whole struct back at the end. Fields whose unit does not
// exist keep their earlier values.
void VST_Plugin::populate_supporting_obj_struct() {
  supporting_obj_struct s;
  {
    critical_section_lock lock(ir_display_lock);
    s = supporting;
  }
  // Pairs a reflection unit with the places its values go to in the local copy, so that one loop
  // serves both IRs.
  struct er_fields {
    reflection* r;
    float *x, *y, *diffusion;
    int32_t* depth;
    float *distance, *position, *separation;
  };
  for (er_fields const& e :
       {er_fields{ir1_reflection.get(), &s.ir1_er_scale_x, &s.ir1_er_scale_y, &s.ir1_er_diffusion,
                  &s.ir1_er_recursion_depth, &s.ir1_er_distance_m, &s.ir1_er_position_m, &s.ir1_er_separation_m},
        er_fields{ir2_reflection.get(), &s.ir2_er_scale_x, &s.ir2_er_scale_y, &s.ir2_er_diffusion,
                  &s.ir2_er_recursion_depth, &s.ir2_er_distance_m, &s.ir2_er_position_m, &s.ir2_er_separation_m}}) {
    if (!e.r) continue;
    *e.x = e.r->get_scale_x();
    *e.y = e.r->get_scale_y();
    *e.diffusion = e.r->get_diffusion();
    *e.depth = e.r->get_recusion_depth();
    *e.distance = e.r->get_distance_m();
    *e.position = e.r->get_position_m();
    *e.separation = e.r->get_separation_m();
  }
  if (ir1_tail) {
    s.ir1_tail_length_ms = ir1_tail->get_length_ms();
    s.ir1_tail_diffusion = ir1_tail->get_diffusion_unity();
    s.ir1_tail_diffuse_length = ir1_tail->get_diffuse_length_unity();
    s.ir1_tail_variant = ir1_tail->get_variant();
  }
  if (ir2_tail) {
    s.ir2_tail_length_ms = ir2_tail->get_length_ms();
    s.ir2_tail_diffusion = ir2_tail->get_diffusion_unity();
    s.ir2_tail_diffuse_length = ir2_tail->get_diffuse_length_unity();
    s.ir2_tail_variant = ir2_tail->get_variant();
  }
  if (sts_filter) {
    // This takes bank_mutex, at a point where ir_display_lock is not held, so the two locks are
    // not nested.
    VST_Plugin_Program const p = current_program_copy();
    s.ir1_sts_high_pass_hz = sts_filter->passive_convert_unity_range_freq_f0(p.ir1_sts_high_pass_freq);
    s.ir2_sts_high_pass_hz = sts_filter->passive_convert_unity_range_freq_f0(p.ir2_sts_high_pass_freq);
  }
  critical_section_lock lock(ir_display_lock);  // the published copy reads it under this lock
  supporting = s;
}

// Fills the published state in groups. What is read under one lock belongs together; the groups
// are read one after another and may be moments apart.
void VST_Plugin::copy_engine_state(engine_published_state& b) {
  b.enabled = enabled.load();
  b.engine_updated = engine_updated.load();
  b.ir_busy = ir_busy.load();
  b.zero_latency = zero_latency;
  b.amplitude_only_normalisation = amplitude_only_normalisation;
  b.sample_rate = sample_rate;
  b.partition_size = partition_size;
  b.wet_lock_setting = wet_lock_setting;
  b.ir_gain_min_db = ir_gain_min_db;
  b.ir_gain_max_db = ir_gain_max_db;
  b.master_gain_min_db = master_gain_min_db;
  b.master_gain_max_db = master_gain_max_db;
  b.tempo_bpm = tempo_bpm.load(std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(bank_mutex);
    // The bank's words as they stand, without the host moves that no bank holds yet.
    copy_program(b.current_program, *current_program);
    b.current_program_index = static_cast<int32_t>(current_program - bank.data());
    for (int k = 0; k < bank_size; ++k) std::memcpy(b.program_names[k], bank[k].program_name, program_name_bytes);
    b.master_mix_lock_status = bank[0].master_mix_lock_status;
    b.master_mix_locked_value = bank[0].master_mix_locked_value;
    b.master_gain_lock_status = bank[0].master_gain_lock_status;
    b.master_gain_locked_value = bank[0].master_gain_locked_value;
    // give_way_to_default_ir writes these records under bank_mutex, so count, program and paths
    // are copied as a matching set.
    std::memcpy(b.refused, refused_, sizeof refused_);
  }
  {
    critical_section_lock lock(ir_display_lock);
    std::memcpy(b.ir1_picture, ir1_picture, sizeof(ir_picture));
    std::memcpy(b.ir2_picture, ir2_picture, sizeof(ir_picture));
    b.ir1_draw_level_db = ir1_draw_level_db;
    b.ir2_draw_level_db = ir2_draw_level_db;
    b.ir1_frames = ir1_frames;
    b.ir2_frames = ir2_frames;
    b.ir1_resampled_length_ms = ir1_resampled_length_ms;
    b.ir2_resampled_length_ms = ir2_resampled_length_ms;
    b.ir1_normalise_gain = ir1_normalise_gain;
    b.ir2_normalise_gain = ir2_normalise_gain;
    b.supporting = supporting;
  }
  b.ir1_length_ms = ir1_length_ms.load();
  b.ir2_length_ms = ir2_length_ms.load();
  b.meter_ir1_l = meter_ir1_l.load();
  b.meter_ir1_r = meter_ir1_r.load();
  b.meter_ir2_l = meter_ir2_l.load();
  b.meter_ir2_r = meter_ir2_r.load();
  b.meter_out_l = meter_out_l.load();
  b.meter_out_r = meter_out_r.load();
  b.mix_mod_value = mix_mod_value.load();
  b.ir1_balance_mod_value = ir1_balance_mod_value.load();
  b.ir2_balance_mod_value = ir2_balance_mod_value.load();
  for (int i = 0; i < 10; ++i)
    for (int c = 0; c < 2; ++c) b.post_eq_lfo_states[i][c] = post_eq_lfo_states[i][c].load();
}

// MessageBoxA returns only when the box is closed, so the calling thread must be one that can
// wait. The flag stays set while the text is on screen and is cleared afterwards.
void VST_Plugin::report_audio_error() {
  if (!audio_error_pending.load(std::memory_order_acquire)) return;
  MessageBoxA(nullptr, audio_error_text, halvane_message_title, MB_OK);
  audio_error_pending.store(0, std::memory_order_release);
}
