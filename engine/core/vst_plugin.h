// The reverb engine, one per plug-in instance: its bank copy, working memory, convolvers, effects, filters,
// generators, the IR computation thread, the audio road and the published state.
//
// Life cycle: construct with the host rate (reads the machine-wide settings once; a failure is reported in a
// message box and leaves the engine disabled, passing audio through) -> replace_bank / signal calls from the
// host bridge, host moves and processReplacing from the audio thread -> retire (stops the IR thread, then every
// FFT worker, each within a limit, and deletes the engine; an engine whose IR thread would not stop is kept
// instead).
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "dsp/biquad_filter_upsampling.h"
#include "dsp/chorus.h"
#include "dsp/convolver_ts_stack_modulated.h"
#include "dsp/direct_fir.h"
#include "dsp/fft_conv_worker_thread.h"
#include "dsp/pitch_mod.h"
#include "dsp/reflection.h"
#include "dsp/stereo_delay.h"
#include "engine/core/engine_mixer.h"
#include "engine/core/engine_rates.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/core/input_record.h"
#include "engine/ir/ir_buffer_set.h"
#include "engine/program/plugin_programs.h"
#include "engine/ir/tail.h"
#include "engine/core/worker_thread_01.h"
#include "platform/critical_section_lock.h"
#include "platform/handover_section.h"


// Display values of the generators (24 words, in the published order).
struct supporting_obj_struct {
  float ir1_er_scale_x, ir1_er_scale_y, ir1_er_diffusion;
  int32_t ir1_er_recursion_depth;
  float ir1_er_distance_m, ir1_er_position_m, ir1_er_separation_m;
  float ir2_er_scale_x, ir2_er_scale_y, ir2_er_diffusion;
  int32_t ir2_er_recursion_depth;
  float ir2_er_distance_m, ir2_er_position_m, ir2_er_separation_m;
  float ir1_tail_length_ms, ir1_tail_diffusion, ir1_tail_diffuse_length;
  int32_t ir1_tail_variant;
  float ir2_tail_length_ms, ir2_tail_diffusion, ir2_tail_diffuse_length;
  int32_t ir2_tail_variant;
  float ir1_sts_high_pass_hz, ir2_sts_high_pass_hz;
};
static_assert(sizeof(supporting_obj_struct) == 24 * 4);

constexpr int ir_picture_columns = 556;
using ir_picture = float[4][ir_picture_columns];

// The files of a slot whose load the engine refused, the default silence playing in their place. The program
// no longer names them (what plays is no file), so the owner of the master bank is told which they were. An
// empty path is a file not refused: a true-stereo slot's other file keeps its name.
struct refused_ir_files {
  uint32_t count;   // refusals of the slot so far; another one is news
  int32_t program;  // the program the files were refused in
  char path_a[program_path_bytes], path_b[program_path_bytes];
};

// A file as it was on disk (device, inode, size, change times), or none there: a file whose stamp has not
// changed holds the bytes it held.
struct file_stamp {
  int64_t device = -1, inode = -1, size = -1, modified_ns = -1, changed_ns = -1;
  bool operator==(file_stamp const&) const = default;
};

// The engine's published state in one copy, from which the host binding builds what the editor sees.
struct engine_published_state {
  uint8_t enabled;
  uint8_t engine_updated;
  uint8_t ir_busy;
  uint8_t zero_latency;
  uint8_t amplitude_only_normalisation;
  int32_t sample_rate;
  int32_t partition_size;
  int32_t wet_lock_setting;
  float ir_gain_min_db, ir_gain_max_db, master_gain_min_db, master_gain_max_db;
  float tempo_bpm;  // as last received from the host
  VST_Plugin_Program current_program;
  int32_t current_program_index;
  char program_names[programs_per_bank][program_name_bytes];  // not terminated when full
  float master_mix_lock_status, master_mix_locked_value, master_gain_lock_status, master_gain_locked_value;
  ir_picture ir1_picture, ir2_picture;
  int32_t ir1_draw_level_db, ir2_draw_level_db;
  int32_t ir1_frames, ir2_frames, ir1_length_ms, ir2_length_ms;
  int32_t ir1_resampled_length_ms, ir2_resampled_length_ms;
  float ir1_normalise_gain, ir2_normalise_gain;
  supporting_obj_struct supporting;
  float meter_ir1_l, meter_ir1_r, meter_ir2_l, meter_ir2_r, meter_out_l, meter_out_r;
  float mix_mod_value, ir1_balance_mod_value, ir2_balance_mod_value;
  int32_t post_eq_lfo_states[10][2];
  refused_ir_files refused[2];  // IR1, IR2
};

class VST_Plugin {
 public:
  using fft_convolver = halvane_dsp::fft_conv_worker_thread;
  using blended_convolver = halvane_dsp::convolver_ts_stack_modulated;

  static constexpr int bank_size = programs_per_bank;
  static constexpr int max_steps_frames = 512;  // frames of one audio step
  // While a program change is pending with "ProgramChangeBlocksAudio" on, the audio thread waits at most this long
  // for it per pending episode, then carries on with the reverb muted.
  static constexpr int program_change_wait_limit_ms = 1000;
  // How long the audio thread has waited in the current pending episode (audio thread's record).
  int program_change_waited_ms() const { return program_change_waited_ms_; }

  explicit VST_Plugin(int sample_rate);
  // Owners that must not hang use retire(). Deleted directly while its IR thread would not stop, the engine says
  // so and then waits for it, since that thread works on the engine itself.
  ~VST_Plugin();
  // Stops the engine's threads, each within thread_stop_limit(), and deletes it. An engine whose IR thread does
  // not leave in time is kept for the rest of the process, with all it owns, and a message says so; a worker
  // that does not leave keeps only its own convolver. Null is ignored.
  static void retire(VST_Plugin* engine);
  VST_Plugin(VST_Plugin const&) = delete;
  VST_Plugin& operator=(VST_Plugin const&) = delete;

  // ---- Audio road (host audio thread only) ----
  void processReplacing(float** in, float** out, int frames);
  void process_replacing_mono_stereo_formatted(float** in, float** out, int frames);
  void process_replacing_stepped(float** in, float** out, int frames);
  void process_initial_ir1_blocks(int frames, bool split) { process_slot_heads(1, frames, split); }
  void process_initial_ir2_blocks(int frames, bool split) { process_slot_heads(2, frames, split); }
  void process_remaining_ir1_blocks(int frames, bool split) { process_slot_ffts(1, frames, split); }
  void process_remaining_ir2_blocks(int frames, bool split) { process_slot_ffts(2, frames, split); }
  void process_delay_line_inplace(float** buffer, int frames);
  void process_biquad_filters_inplace(float** buffer, int frames);

  // ---- Bank (host bridge) ----
  // Copies the bank and selects the current program; the audio and IR threads pick the copy up whole.
  // `moves_through`: the host moves (numbered as take_host_move's) the bank holds; later ones play over it.
  // `program_load`: a program, a bank or a state loaded, which is a choice of every file it names.
  void replace_bank(program_bank const& source, int program_index, uint64_t moves_through = 0,
                    bool program_load = false);
  void select_program(int program_index);  // 0..47, others ignored
  // The current program with every float word that is not finite replaced by its default, as the engine plays it.
  VST_Plugin_Program current_program_copy() const;
  // Whether the engine plays already what replace_bank(source, program_index, moves_through) would have it play:
  // the current program and program 0 word for word (files and all), each with the host's later moves over it.
  // Not while a slot that is on plays silence for a file it names that could not be read at its last load: loading
  // it again may play it now. A slot that plays on what it loaded from that very file plays it already.
  bool plays(program_bank const& source, int program_index, uint64_t moves_through) const;

  // ---- Host moves (the host's audio thread) ----
  // What a move needs besides its word, as the bridge's flags would ask for it.
  enum host_move_need : uint32_t {
    need_master_chorus = 1u << 0,
    need_ir1_chorus = 1u << 1,
    need_ir2_chorus = 1u << 2,
    need_master_delay = 1u << 3,
    need_ir1_delay = 1u << 4,
    need_ir2_delay = 1u << 5,
    need_ir1_pitch = 1u << 6,
    need_ir2_pitch = 1u << 7,
    need_ir1_partial = 1u << 8,
    need_ir2_partial = 1u << 9,
    need_ir1_full = 1u << 10,
    need_ir2_full = 1u << 11,
    need_post_eq_band1 = 1u << 12,  // band b (0..4): need_post_eq_band1 << b
    need_post_eq = 31u << 12,       // every band
  };
  // The host set its parameter `slot` (0..365, one per host parameter), whose value lives in record word `word`,
  // to `value` in its change numbered `post` (from 1, rising), which the bridge will hand over later with the
  // bank: the audio road plays it from its next step, an IR rebuild it needs starts now, and the IR thread reads
  // it with the program. Any thread, one at a time; never blocks or allocates.
  void take_host_move(int slot, int word, float value, uint64_t post, uint32_t needs);
  // The host's tempo (beats per minute) as its next block carries it, the newest the host has given: the bridge's
  // update_tempo plays this one rather than the older one its pass brings. While tempos play from their block (a
  // host that renders offline) the audio road gives it to the tempo-locked delays before the block's first sample.
  // A tempo that is not a number above 0 is ignored. Never blocks or allocates.
  void take_host_tempo(float bpm);
  // On while the host renders offline; real time keeps it off and hears a tempo once the bridge passes it on.
  void play_host_tempo_from_its_block(bool on) { tempo_from_block_.store(on, std::memory_order_relaxed); }

  // ---- Control entry points (host bridge timer) ----
  void signal_recompute_ir1_partial();
  void signal_recompute_ir2_partial();
  void signal_recompute_both_partial();
  void signal_recompute_ir1_full();
  void signal_recompute_ir2_full();
  void signal_recompute_both_full();
  void signal_set_program_disable_audio();
  // A state restored that plays already (plays): a slot whose file could not be read at its last load (one that
  // plays on what it kept of it, or is off) reads it again, so that a file put back plays as the state names it.
  // While it still cannot, the slot plays on and says nothing new.
  void signal_reload_files_not_read();
  // True when every rebuild asked for so far is in the convolvers and no program change is pending: what a host
  // that renders offline waits for before its next block.
  bool ir_work_idle() const;
  // While on (a host that renders offline), an IR that goes in before a block is heard from that block's first
  // sample, not from the convolvers' next partition: they make again what they had computed with the old one,
  // which costs the audio road a few of its periods' work; and each chunk lets a thread that waits for audio_lock
  // in first, however fast the host runs its blocks. Real time keeps it off: the audio thread then never waits
  // for a thread the system has yet to run.
  void play_ir_changes_exactly(bool on);
  void signal_update_ir1_delay() { update_delay(2); }
  void signal_update_ir2_delay() { update_delay(3); }
  void signal_update_master_delay() { update_delay(1); }
  void signal_update_ir1_chorus() { update_chorus(2); }
  void signal_update_ir2_chorus() { update_chorus(3); }
  void signal_update_master_chorus() { update_chorus(1); }
  void update_tempo(float bpm);
  void assign_pitch_delay_mod_ir1() { assign_pitch_delay_mod(1); }
  void assign_pitch_delay_mod_ir2() { assign_pitch_delay_mod(2); }
  void update_master_filter_coeffs_all();
  void update_master_filter_coeffs(int band);
  void initialise_delay_pitch_mod(std::unique_ptr<halvane_dsp::pitch_mod>& slot);
  // The parameter's normalised value as the engine plays it (locks applied); 0 when disabled or out of range.
  float getParameter(int index) const;
  void populate_supporting_obj_struct();
  // A copy of the published state. The pictures, the IR sizes and normalisation gains and the display values are
  // read under ir_display_lock, so their writer (the IR thread) changes them under it too.
  void copy_engine_state(engine_published_state& block);

  // ---- IR change (IR computation thread only) ----
  // Rebuilds a slot from its files (or generator, or the cached audio on a partial recompute) through every edit
  // into its convolvers; failures are shown in a message box and leave the convolvers as they were.
  void change_ir1_file_standard_format(char const* path_a, char const* path_b) { change_ir_file(1, path_a, path_b); }
  void change_ir2_file_standard_format(char const* path_a, char const* path_b) { change_ir_file(2, path_a, path_b); }
  // Builds the blended IR set from a ".tir" file into the slot's blended convolver; a file that gives no set
  // leaves the slot silent and, while it is on, says why.
  void change_ir1_file_stacked_format(char const* path) { change_ir_file_stacked(1, path, current_program_copy()); }
  void change_ir2_file_stacked_format(char const* path) { change_ir_file_stacked(2, path, current_program_copy()); }
  // The slot's IR equaliser and Sim-TS high-pass, with the settings of the program being rebuilt, so that a
  // rebuild applies one program throughout. The equaliser's sweeps span the frames it runs over.
  void update_ir1_filter_coeffs(int band, VST_Plugin_Program const& program) {
    update_ir_filter_coeffs_of(1, band, program);
  }
  void update_ir2_filter_coeffs(int band, VST_Plugin_Program const& program) {
    update_ir_filter_coeffs_of(2, band, program);
  }
  void process_ir1_biquad_filters_inplace(float** ir, int frames, int channels, VST_Plugin_Program const& program) {
    process_ir_eq_of(1, ir, frames, channels, program);
  }
  void process_ir2_biquad_filters_inplace(float** ir, int frames, int channels, VST_Plugin_Program const& program) {
    process_ir_eq_of(2, ir, frames, channels, program);
  }
  void process_sts_ir1_filters_inplace(float** ir, int frames, VST_Plugin_Program const& program) {
    process_sts_of(1, ir, frames, program);
  }
  void process_sts_ir2_filters_inplace(float** ir, int frames, VST_Plugin_Program const& program) {
    process_sts_of(2, ir, frames, program);
  }

  // ---- IR hand-over (IR computation thread) ----
  // Four channel pointers (pair A: 0, 1; pair B: 2, 3) and a length to one section's heads and FFT convolvers.
  // Pair B is loaded when the slot's layout asks for it: pass the layout the IR was prepared for, or none to
  // decode the current program.
  void set_ir_1_sample_frames_section1(float** ir, int frames, slot_layout const* layout = nullptr) {
    set_section_ir(1, 1, ir, frames, layout);
  }
  void set_ir_1_sample_frames_section2(float** ir, int frames, slot_layout const* layout = nullptr) {
    set_section_ir(1, 2, ir, frames, layout);
  }
  void set_ir_2_sample_frames_section1(float** ir, int frames, slot_layout const* layout = nullptr) {
    set_section_ir(2, 1, ir, frames, layout);
  }
  void set_ir_2_sample_frames_section2(float** ir, int frames, slot_layout const* layout = nullptr) {
    set_section_ir(2, 2, ir, frames, layout);
  }
  // One poll of the IR thread (the default pass of WorkerThread_01).
  static void ir_thread_pass(VST_Plugin* engine);
  // Shows an error the audio road met (the audio thread never shows a box itself); any thread but the audio one.
  void report_audio_error();
  // Empties what holds the sound of the IRs being replaced (the working buffers, the convolvers' histories, the
  // delays' and pitch units' lines); the dry delay line plays on.
  void silence_buffers();
  // For a host that starts its audio afresh: everything the audio road keeps of the sound it played goes, beyond
  // what silence_buffers empties (the dry delay line, the choruses, the blended convolvers, the convolvers' heads,
  // the post EQ's and half-rate filters' memories, the half-rate pairing, the silence count and the meters), and
  // every modulation (the delays', choruses', pitch units', post EQ's, mixer's and blended convolvers' LFOs and the
  // blend's group draws) and the convolvers' partitions start again where they started, so that the engine plays as
  // it did from its first block. The program, the IRs and every setting stay. Not beside processReplacing.
  void clear_audio_history();

  // Host frames by which the engine delays all it plays (host_latency_frames of its settings).
  int latency_frames() const { return host_latency_frames(zero_latency ? 0 : 2 * partition_size, rate_divider); }

  // ---- Construction steps ----
  void init_biquads();
  void init_chorus();
  void init_delay();
  void initial_plugin_startup();
  void configure_input_output_aa();
  void allocate_aligned_memory();
  void initialise_fft(int base_block_size);
  void initialise_direct_fir(int taps);

  // ---- State ----
  std::atomic<uint8_t> enabled{0};
  program_bank bank;                               // engine copy; change through replace_bank / select_program
  VST_Plugin_Program* current_program = nullptr;   // into bank
  mutable std::mutex bank_mutex;                   // guards bank and current_program against the bridge
  float host_sample_rate = 0.0f;
  int sample_rate = 0;       // processing rate (half the host rate in half-rate mode)
  int rate_divider = 1;      // host rate / processing rate
  uint8_t half_rate = 0;
  uint8_t amplitude_only_normalisation = 0;
  float sample_rate_level_factor = 1.0f;
  int channel_count = 2;
  int max_block_frames = 16384;
  int partition_size = 0;
  uint8_t zero_latency = 0;
  uint8_t program_change_blocks_audio = 0;
  float ir_gain_min_db = -50.0f, ir_gain_max_db = 50.0f;
  float master_gain_min_db = -30.0f, master_gain_max_db = 30.0f;
  int wet_lock_setting = 0;
  std::atomic<int> channel_layout{2};  // 0 mono, 1 mono in / stereo out, 2 stereo; set by the host binding
  std::atomic<float> tempo_bpm{120.0f};  // the tempo the tempo-locked delays play at; written under audio_lock
  int silent_sample_count = 882000;    // host frames of exact input silence, saturating
  int mixer_lfo_phase = 0;
  int mixer_lfo_start = 0;  // the start phase construction drew; clear_audio_history goes back to it
  float smoothed_ir1_ir2_mix = 0.5f;
  std::atomic<float> mix_mod_value{0.0f}, ir1_balance_mod_value{0.0f}, ir2_balance_mod_value{0.0f};
  std::atomic<int> post_eq_lfo_states[10][2] = {};

  // Flags between the threads of the control road: one side sets, the other polls.
  std::atomic<uint8_t> reload_ir1_from_disk{1}, reload_ir2_from_disk{1};
  std::atomic<uint8_t> recompute_ir1{0}, recompute_ir2{0};
  std::atomic<uint8_t> program_change_pending{0};
  std::atomic<uint8_t> engine_updated{0};
  std::atomic<uint8_t> ir_busy{0};
  std::atomic<uint8_t> skip_buffer_silencing{0};

  // Published meters, 0..1.
  std::atomic<float> meter_ir1_l{0.0f}, meter_ir1_r{0.0f}, meter_ir2_l{0.0f}, meter_ir2_r{0.0f};
  std::atomic<float> meter_out_l{0.0f}, meter_out_r{0.0f};

  // Per-slot IR state written by the IR thread (lengths read by the audio road).
  std::atomic<int> ir1_length_ms{0}, ir2_length_ms{0};
  // Frames of the IR as handed to the convolvers (pre-delay included), at the internal rate.
  std::atomic<int> ir1_sounding_frames{0}, ir2_sounding_frames{0};
  int ir1_frames = 0, ir2_frames = 0;
  int ir1_buffer_frames = 0, ir2_buffer_frames = 0;
  int ir1_loaded_frames = 0, ir2_loaded_frames = 0;
  int ir1_resampled_length_ms = 0, ir2_resampled_length_ms = 0;
  int ir1_bit_depth = 0, ir2_bit_depth = 0;
  int ir1_file_sample_rate = 0, ir2_file_sample_rate = 0;
  ir_picture ir1_picture = {}, ir2_picture = {};
  ir_picture ir1_picture_scratch = {}, ir2_picture_scratch = {};
  int ir1_draw_level_db = -80, ir2_draw_level_db = -80;
  float ir1_normalise_gain = 1.0f, ir2_normalise_gain = 1.0f;
  supporting_obj_struct supporting = {};
  std::atomic<uint8_t> audio_error_pending{0};  // audio_error_text waits to be shown
  char audio_error_text[512] = {};
  std::unique_ptr<IrBufferSet> ir1_multichannel_load_ir_buffer, ir2_multichannel_load_ir_buffer;

  critical_section ir_display_lock;  // guards the published pictures
  // Held by the audio road per chunk, by buffer silencing and by the effects' updates. While the host renders
  // offline the road lets a thread that waits for it in before its next chunk, so the others get in however fast
  // the host runs its blocks; in real time it is a plain recursive lock.
  handover_section audio_lock;

  std::unique_ptr<WorkerThread_01> ir_thread;
  ThreadHandle ir_thread_handle = nullptr;
  int ir_thread_priority = -1;

  // Working buffer sets: channel_count pointers to max_block_frames floats, all 32-byte aligned.
  float** conv_scratch = nullptr;
  float** dry_buffer = nullptr;
  float** ir1_wet_buffer = nullptr;
  float** ir2_input_buffer = nullptr;
  float** ir2_wet_buffer = nullptr;
  float** ir1_input_b_buffer = nullptr;
  float** ir2_input_b_buffer = nullptr;
  float** ir1_conv_out = nullptr;
  float** ir2_conv_out = nullptr;
  float** ir1_conv_out2 = nullptr;
  float** ir2_conv_out2 = nullptr;
  float** staging_in = nullptr;
  float** staging_out = nullptr;
  float** dry_delay_line = nullptr;  // 2 * partition_size + max_block_frames frames per channel
  int dry_delay_length = 0;
  int dry_delay_read = 0;
  int dry_delay_write = 0;

  // Convolvers in creation order: 1a_s1, 2a_s1, 1b_s1, 2b_s1, 1a_s2, 2a_s2, 1b_s2, 2b_s2.
  static constexpr int convolver_positions = 8;
  fft_convolver* fft[convolver_positions] = {};
  ThreadHandle fft_thread[convolver_positions] = {};
  unsigned int fft_thread_id[convolver_positions] = {};
  std::unique_ptr<direct_fir> head[convolver_positions];
  std::unique_ptr<direct_fir> aa_filter_down, aa_filter_up;
  int stagger_draw = 0;  // q of the last stagger draw
  // Seed of every random draw of engines made from now on (the mixer LFO's start phase, the convolver stagger,
  // both blended convolvers' group generators); -1 (the default) seeds each engine at random. An offline render
  // fixes it so that the same input renders to the same samples.
  static std::atomic<int> fixed_random_seed;
  std::mt19937 construction_draws;  // this engine's own generator, seeded once; read during construction only

  // Convolver position of a slot (1, 2), pair (0 = A, 1 = B) and section (1, 2).
  static constexpr int position_of(int slot, int pair, int section) {
    return (section - 1) * 4 + pair * 2 + (slot - 1);
  }

  std::unique_ptr<blended_convolver> ir1_blended, ir2_blended;
  std::unique_ptr<reflection> ir1_reflection, ir2_reflection;
  std::unique_ptr<tail> ir1_tail, ir2_tail;
  std::unique_ptr<halvane_dsp::chorus> master_chorus, ir1_chorus, ir2_chorus;
  std::unique_ptr<halvane_dsp::stereo_delay> master_delay, ir1_delay, ir2_delay;
  std::unique_ptr<halvane_dsp::pitch_mod> ir1_pitch_mod_s1, ir2_pitch_mod_s1, ir1_pitch_mod_s2, ir2_pitch_mod_s2;
  std::unique_ptr<halvane_dsp::biquad_filter_upsampling> master_eq[5][2], ir1_eq[5][4], ir2_eq[5][4];
  std::unique_ptr<halvane_dsp::biquad_filter_upsampling> sts_filter;

 private:
  // The audio thread's consistent view of the bank: the current program and program 0, handed over whole through
  // a triple buffer, so neither the bridge nor the audio thread ever waits for the other.
  struct audio_view {
    VST_Plugin_Program current;
    VST_Plugin_Program first;
    uint64_t moves_through = 0;  // host moves the bank held; the audio thread writes later ones over the view
  };
  void publish_audio_view();  // bridge side, under bank_mutex
  void refresh_audio_view();
  // A host parameter's newest move, written by take_host_move, read by the audio and IR threads.
  struct host_move {
    std::atomic<int> word{-1};
    std::atomic<float> value{0.0f};
    std::atomic<uint32_t> needs{0};
    std::atomic<uint64_t> post{0};  // 0: never moved
  };
  // Writes the moves after `through` over a record of the current program (and program 0, when given).
  void write_host_moves(VST_Plugin_Program& current, VST_Plugin_Program* first, uint64_t through) const;
  // Audio thread, under audio_lock: the moves the view lacks go into it, and what they need into the effects.
  void play_host_moves(bool fresh_view);
  // The effects' settings from a program; audio_lock held by the caller.
  void set_delay(int which, VST_Plugin_Program const& p);
  void set_chorus(int which, VST_Plugin_Program const& p);
  void set_pitch_delay_mod(int slot, VST_Plugin_Program const& p);
  void set_effects(uint32_t needs, VST_Plugin_Program const& p);
  // Audio thread, under audio_lock: the host's newest tempo into the delays, while tempos play from their block.
  void play_host_tempo(VST_Plugin_Program const& p);
  // tempo_bpm and the delay channels the program locks to it; audio_lock held by the caller.
  void set_locked_delays_tempo(float bpm, VST_Plugin_Program const& p);
  bool wait_for_program_change();
  void process_slot_heads(int slot, int frames, bool split);
  void process_slot_ffts(int slot, int frames, bool split);
  void convolve_slot(int slot, int frames, bool split, bool heads);
  void set_section_ir(int slot, int section, float** ir, int frames, slot_layout const* layout);
  // What each slot's convolvers are given (engine/vst_plugin_inputs.cpp). Audio thread, per step: the records
  // take what the IR thread offered; the slot's input, before the pre-convolution pass scales it; IR1's wet signal,
  // for IR2's chained pair A.
  void begin_input_records();
  void record_slot_input(int slot, float* const* in, int frames);
  void record_chained_input(float* const* wet, int frames);
  // Audio thread, before the convolutions: offline, a convolver given another input than in the last step that ran
  // its slot, or none, or given another layout since, takes the input its record holds as the routing gives it.
  void follow_slot_inputs(bool pending);
  // Audio thread, after the convolutions: the records of the slots the step ran take the step.
  void keep_slot_inputs(int frames);
  void remake_input(int position, input_record const& record, input_route route);
  // IR thread, after a hand-over: the slot's record reaches as far back as its convolvers keep.
  void size_input_record(int slot);
  // IR computation (engine/vst_plugin_ir_change.cpp, engine/vst_plugin_stacked.cpp).
  void run_ir_pass();
  // Null paths: the current program's own.
  void change_ir_file(int slot, char const* path_a, char const* path_b);
  // `reload`: from disk or the generator.
  void rebuild_slot(int slot, VST_Plugin_Program const& program, bool reload, char const* path_a,
                    char const* path_b);
  // A slot's files refused, the default silence in their place: the current program stops naming them. An empty
  // path is none refused: a true-stereo slot keeps its other file.
  void give_way_to_default_ir(int slot, char const* path_a, char const* path_b);
  // IR thread, after a rebuild for `layout`: what of the slot the audio road stops running with it (a convolver
  // position, or the whole slot with its delay, chorus, pitch units, blended set and input record) is emptied once,
  // so that it starts from silence when it runs again. The other slot and the dry signal play on.
  void empty_what_stops(int slot, slot_layout const& layout);
  // Shows a slot's failure once for each choice of its files (a file chosen, a program or a state loaded), not at
  // every rebuild that meets it again.
  void say_failure(int slot, std::string const& text);
  // True when the slot is on and the file was refused for what it is: its name is to give way. The set is read at
  // every rebuild; its failure is said as say_failure says.
  bool change_ir_file_stacked(int slot, char const* path, VST_Plugin_Program const& program);
  void update_ir_filter_coeffs_of(int slot, int band, VST_Plugin_Program const& program);
  void process_ir_eq_of(int slot, float** ir, int frames, int channels, VST_Plugin_Program const& program);
  void process_sts_of(int slot, float** ir, int frames, VST_Plugin_Program const& program);
  void update_delay(int which);
  void update_chorus(int which);
  void assign_pitch_delay_mod(int slot);
  // Post-EQ band from the program given; audio_lock held by the caller.
  void load_master_filter_band(int band, VST_Plugin_Program const& p);
  void read_settings_before_guard();
  void run_guarded_construction(int host_rate);
  void teardown();
  void ask_for_rebuild(bool ir1, bool ir2, bool reload);
  void wake_ir_thread();
  void note_ir_work_done(uint64_t asked);  // IR thread: every request counted up to `asked` is served
  // Tells the IR thread to end and waits for it within the limit; true once it has left (or never ran).
  bool stop_ir_thread();
  void stop_convolvers();
  void release_working_memory() noexcept;  // every working set that exists, without reporting

  // Mixer (audio thread).
  void mixer_pre_convolution_pass(int frames);
  void mixer_output_pass(int frames);
  void mixer_modulation_step(int sub_block);
  void begin_mixer_step(int frames);
  void note_audio_error(char const* text, char const* suffix);
  int half_rate_down(float** in, int n, bool odd_start);
  void half_rate_up(float** out, int n, int m, bool odd_start);
  int modulated_line_frames(VST_Plugin_Program const& p) const;
  void publish_bypass_meters(float* const* out, int frames);

  static constexpr int view_fresh = 4;      // flag beside the middle slot's index: not yet taken by the audio thread
  std::unique_ptr<audio_view[]> views_;     // three slots: the audio thread's, the middle one, the bridge's
  std::atomic<int> view_middle_{1};         // index of the middle slot, | view_fresh when newly written
  int view_back_ = 2;                       // the bridge's slot (under bank_mutex)
  int view_front_ = 0;                      // the audio thread's slot
  audio_view const* view_ = nullptr;        // views_[view_front_]
  uint64_t bank_moves_through_ = 0;         // host moves the bank holds (under bank_mutex)
  refused_ir_files refused_[2] = {};        // the last refusal of each slot (under bank_mutex)
  std::array<host_move, parameter_count> host_moves_;  // per host parameter
  std::atomic<uint64_t> host_moves_taken_{0};          // take_host_move calls so far
  uint64_t host_moves_seen_ = 0;                       // audio thread: of them, looked at
  std::array<uint64_t, parameter_count> moves_played_{};  // audio thread: post last put into the effects
  std::atomic<uint32_t> effects_set_{0};    // settings the bridge gave the effects, counted under audio_lock
  uint32_t effects_set_seen_ = 0;           // audio thread: of them, looked at
  std::atomic<float> host_tempo_{0.0f};     // the newest tempo the host's blocks carried; 0: none yet
  std::atomic<bool> tempo_from_block_{false};  // the audio road plays the host's tempo from its block (offline)
  int program_change_waited_ms_ = 0;  // waited in the current pending episode
  std::atomic<uint64_t> ir_work_asked_{0};  // rebuild requests so far
  std::atomic<uint64_t> ir_work_done_{0};   // of them, served (IR thread)
  // The program of each slot's last finished rebuild from its own paths (IR thread); null after a failure.
  std::unique_ptr<VST_Plugin_Program> ir1_built_, ir2_built_;
  // IR thread, per slot: a reload taken by a rebuild that did not read the slot's cache afresh (a stacked file,
  // a failure before the load), owed to the next one.
  bool reload_owed_[2] = {false, false};
  // IR thread, per slot: what the cached raw audio was made from (its kind; a file's paths and the loader's
  // treatments: whether Sim-TS Dense made pair B and the shaped noise was added, with their settings; a generator's
  // channel count), so that a rebuild loads afresh only where the cache cannot serve the layout; and whether the
  // slot was on at its last rebuild from the cache.
  struct raw_audio_origin {
    int type = -1;  // none loaded
    std::string path_a, path_b;
    bool dense = false;
    int channels = 0;
    bool noise = false;
    std::array<float, 2> dense_settings{};  // pre-delay, relative gain
    std::array<float, 3> noise_settings{};  // wet, dry, decay
    bool operator==(raw_audio_origin const&) const = default;
  };
  raw_audio_origin cache_origin_[2];
  bool rebuilt_on_[2] = {false, false};
  // IR thread, per slot: the cache holds what its files gave, not the silence played in their place.
  bool cache_from_files_[2] = {false, false};
  // IR thread, per slot: the parts empty_what_stops has emptied and the audio road has not run since (bits
  // 0..3: pair * 2 + section - 1; bit 4: the slot as a whole). All start empty.
  unsigned idle_parts_[2] = {31u, 31u};
  // IR thread, per slot: the slot's files as they were when last read, and the choices counted when its program
  // was last built.
  std::array<file_stamp, 2> files_read_[2];
  uint32_t built_choices_[2] = {0, 0};
  // Per slot, under bank_mutex: choices of its files so far (a change of the files the bank names, a program or a
  // state loaded), counted as the bridge replaces the bank, and the files its last bank named.
  uint32_t file_choices_[2] = {0, 0};
  std::string bank_files_[2][2];
  // The current program as current_program_copy gives it, and the count of choices of the slot's files it holds.
  VST_Plugin_Program current_program_copy(int slot, uint32_t& choices) const;
  // IR thread, per slot: the count at the rebuild under way, and the failures it said at the count last seen.
  uint32_t rebuild_choices_[2] = {0, 0};
  struct said_failure {
    std::vector<std::string> texts;  // said since the count changed
    uint32_t choices = 0;
  };
  said_failure failure_said_[2];
  // IR thread, per slot: what the last load had to say while the slot was off, said once it is switched on.
  std::string unsaid_[2];
  // Per slot: the file it names could not be read at its last load, and whether the slot plays on what it loaded
  // from that same file before (IR thread writes, bridge reads).
  std::atomic<bool> file_unread_[2]{false, false};
  std::atomic<bool> file_kept_[2]{false, false};
  // IR thread, per slot: the stacked set whose IR the blended convolver holds (its path), "" once it is minimised.
  std::string blended_from_[2];
  bool smoothing_active_ = false;     // per step: the mix is being smoothed
  int pre_pass_base_ = 64;            // per step: sub-block base of the pre-convolution pass
  slot_layout layout1_{}, layout2_{};  // per step: decoded slot words
  std::atomic<bool> exact_changes_{false};  // play_ir_changes_exactly: the host renders offline
  bool offline_step_ = false;               // audio thread, per step: exact_changes_ as the step began
  input_record input_records_[2]{input_record(input_record::routed_lanes),
                                 input_record(input_record::chained_lanes)};  // IR1, IR2
  float** record_sets_[2][2] = {};          // per step: each slot's record pairs the pre-convolution pass scales
  // What each position was given in the last step that ran its slot, and whether the slot's blended convolver ran
  // in it (audio thread).
  input_route fed_[convolver_positions] = {};
  bool blended_fed_[2] = {};
  // Per position: a load gave the convolver another layout (IR thread sets, audio thread takes).
  std::atomic<bool> relaid_[convolver_positions] = {};
  int wet_quiet_frames_ = INT_MAX;     // host frames the wet bus has stayed inaudible, saturating
  // Half-rate pairs, counted from the first host frame: the next frame is a pair's second, which repeats the
  // held output frame of each channel.
  bool half_rate_odd_ = false;
  std::array<float, 2> half_rate_held_ = {};
};
