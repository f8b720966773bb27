// One instance of a described effect, driven the way a host drives it.
//
// Construction picks the component and procedure for the requested stem formats, creates the effect
// parameters through their factory and lays out the algorithm context: one pointer per field, audio and
// buffer length filled per call, data-in ports as lock-free port buffers, private data as a zeroed block.
// The fields are reset through ResetFieldData, the parameters initialised (EffectInit), the direct-data and
// GUI objects created and initialised, and the init procedure called with "adding". Destruction runs the
// same road backwards: timer stopped, GUI closed and released, init procedure "removing", direct data and
// parameters released.
//
// Threads. The main side (parameter changes, chunks, custom data, the parameters' and the GUI's timer) is
// serialised by one lock, as a host's main thread is; after every main-side call the host answers the
// plug-in's own requests (a Set from the editor is echoed as an Update, then the GUI is told), and the
// packets of changed parameters are generated and posted. The direct-data timer runs on the timer thread
// outside that lock. `process` is the audio thread's: it takes the newest posts into the ports, calls the
// procedure and keeps the meters; it never allocates or locks. Changes that arrive on the audio thread
// (a plug-in front's control ports and file choices) go through `post_from_audio` and the mailboxes and are
// applied, in the order they were posted, by the next timer round, or before a chunk is saved or restored,
// whichever comes first. A mailbox post that a newer one of the same mailbox replaced is never applied; nor is a
// parameter change that a newer one of the same parameter replaced, with no program change between them, while the
// queue was full. Posts are numbered from 1 as they are queued; the plug-in's objects learn how many were taken
// (`GetAudioChangesTaken`), so that a plug-in that plays a change from its audio thread at once knows when its
// parameters hold it too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kits/aax/aax_chunk.h"
#include "kits/aax/aax_interfaces.h"
#include "kits/aax/host_core/port_buffer.h"
#include "kits/aax/host_core/recorded_description.h"

namespace aax_host {

struct instance_options {
  AAX_CPropertyValue input_stem = AAX_eStemFormat_Stereo;
  AAX_CPropertyValue output_stem = AAX_eStemFormat_Stereo;
  float sample_rate = 48000.0f;
  bool with_transport = true;   // false: the plug-in sees no transport
  int timer_period_ms = 20;     // period of the timer thread
  bool start_timer = true;      // false: the owner drives the timers with tick()
};

// A parameter as the instance registered it.
struct parameter_info {
  std::string id;
  std::string name;
  int32_t steps = 0;
  double default_value = 0.0;  // normalised
  AAX_EParameterType type = AAX_eParameterType_Continuous;
  bool automatable = false;
};

class plugin_instance {
 public:
  // Throws std::runtime_error naming what is missing or what failed.
  plugin_instance(effect_description const& effect, instance_options const& options);
  ~plugin_instance();
  plugin_instance(plugin_instance const&) = delete;
  plugin_instance& operator=(plugin_instance const&) = delete;

  int input_channels() const { return in_count_; }
  int output_channels() const { return out_count_; }
  float sample_rate() const { return options_.sample_rate; }
  // The procedure's declared latency contribution, 0 when it declares none.
  int latency() const { return latency_; }
  process_procedure const& procedure() const { return *procedure_; }

  // ---- main side (any thread; serialised) ----
  std::vector<parameter_info> const& parameters() const { return parameters_; }
  int parameter_index(std::string_view id) const;  // -1 when unknown
  std::string const& bypass_id() const { return bypass_id_; }
  bool has_bypass() const { return has_bypass_; }

  // A change from the host (automation): UpdateParameterNormalizedValue, then the GUI is told.
  AAX_Result set_parameter(std::string_view id, double normalized);
  double parameter_value(std::string_view id) const;

  // The plug-in's state as the host saves it: a whole chunk record (header and data) of the first chunk id.
  // Changes still queued from the audio thread are applied first, so that the state holds every change posted
  // before the call (a host may save beside its audio thread, at once after the block that made a change).
  // Then `post_waiting`, when given, may post what the audio thread's side could not queue for lack of room,
  // as the audio thread would (which must not post meanwhile), and that is applied too; while it answers true
  // (more waits), it is called again once what it posted is applied, which makes room.
  std::vector<unsigned char> save_chunk(std::function<bool()> const& post_waiting = nullptr);
  // The restored state has the last word: what the audio thread queued before it is dropped (a refused chunk
  // changes nothing, and what was queued is applied).
  AAX_Result restore_chunk(std::vector<unsigned char> const& chunk);
  // Whether a saved chunk equals the active state.
  bool chunk_matches(std::vector<unsigned char> const& chunk);

  AAX_Result notify(AAX_CTypeID type, void const* data = nullptr, uint32_t size = 0);

  // Runs f(AAX_IEffectParameters&) as a main-side call (as the editor does), then answers requests.
  template <class F>
  auto with_parameters(F&& f) {
    std::lock_guard<std::mutex> lock(main_mutex_);
    struct after {
      plugin_instance* self;
      ~after() { self->answer_requests(); }
    } answer{this};
    return f(*parameters_object_);
  }

  // Opens the GUI in a host window (native handle) or closes it (null). False without a GUI object.
  // Closing releases every parameter the editor still holds touched.
  bool set_editor_window(void* window);
  // The GUI object, null without one; use it only on the main side.
  AAX_IEffectGUI* gui() const { return gui_.get(); }
  // Told (on the main side) when an editor gesture touches or releases a parameter.
  void set_gesture_listener(std::function<void(std::string const& id, bool touched)> listener);
  // Told (on the main side) of every change the plug-in asked for (its editor's), once the host applied it.
  void set_edit_listener(std::function<void(std::string const& id, double normalized)> listener);

  // Told (on the main side) of every value the plug-in changed by itself, which the host neither set nor shows:
  // another program, a page menu, a restored chunk. The host's view of a parameter is the last value it set
  // (read back from the plug-in) or was told; a listener set later hears at once of every value that left it.
  void set_own_change_listener(std::function<void(std::string const& id, double normalized)> listener);
  // The host shows `normalized` for the parameter (at `position`) now, whatever it last set (a front that
  // restored its ports' values from a saved session).
  void set_host_view(int position, double normalized);

  // Runs at the end of every timer round on the main side (after the parameters' timer, before the
  // direct-data timer): for a front that reports the plug-in's state to its host.
  void set_round_listener(std::function<void(AAX_IEffectParameters&)> listener);

  // One round of both timers on the caller's thread; with start_timer off this is the only timer.
  void tick();

  // Runs timer rounds until `settled(*this)` holds or `timeout_ms` has passed; the predicate runs between
  // rounds, never beside one. For hosts that must not start before the plug-in took its settings in.
  bool wait_until(std::function<bool(plugin_instance&)> const& settled, int timeout_ms);
  // The same for a host that renders offline, from its audio thread: the timer thread runs its rounds one after
  // another, the plug-in's timers hurried (AAX_IController::GetTimersHurried), until everything posted before
  // the call has been applied and `settled(*this)` holds, or `timeout_ms` has passed. Without a timer thread the
  // rounds run on the caller's thread, as wait_until's. Never on a real-time thread.
  bool hurry_until(std::function<bool(plugin_instance&)> const& settled, int timeout_ms);
  // Whether `settled(*this)` holds after the rounds so far, looked at once between two rounds: neither runs a round
  // nor waits for one, a save or a restore; false while one is under way. For the audio thread, which a save may be
  // waiting for.
  bool settled_now(std::function<bool(plugin_instance&)> const& settled);

  // The host's own view of the algorithm's private data (as the direct-data object gets it).
  AAX_Result read_private_data(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* out);

  // Host tempo as the transport reports it; any thread.
  void set_tempo(double beats_per_minute) { tempo_.store(beats_per_minute, std::memory_order_relaxed); }

  // Applies at once, on the main side, what the audio thread queued so far: for a host that starts its audio
  // again after a pause, before it sets anything itself. Not beside the audio thread's posts.
  void apply_queued();
  // The algorithm forgets what it played (the init procedure's "reset"), keeping its settings: for a host that
  // starts its audio again afresh. Not beside `process`.
  void reset_algorithm();

  // ---- audio thread ----
  // Processes one block; `in` and `out` may be the same buffers.
  void process(float const* const* in, float* const* out, int32_t frames);
  // A parameter change seen on the audio thread, applied by the next timer round; never refused. While the queue
  // is full (and until a round has taken what it could not hold) changes wait in places of one word per parameter,
  // where a newer change of the same parameter replaces the older: the rounds apply them after what was queued
  // before, in the order of their newest posts, so the last value of each parameter wins. A change of the program
  // parameter (`set_program_parameter`) that follows other changes opens the next place, so that what was changed
  // before it stays in the program it was changed in, and what follows it lands in the program chosen. When every
  // place holds changes the rounds have not taken yet (more program changes than places, each with changes after
  // it), the newest place takes the extra program changes and what follows them: taken as one, to the newest
  // program, as a parameter's changes are.
  void post_from_audio(int parameter, float normalized);
  // The number of the newest post queued (1 for the first), on the thread that posts.
  uint64_t audio_posts() const { return posts_queued_.load(std::memory_order_relaxed); }
  // A custom-data block handed over from the audio thread (a front's file choice): `add_mailbox` sets one up
  // before audio runs (main side); `post_to_mailbox` copies a post, zero-padded, without blocking or waiting for
  // the timer. The next round hands every post to SetCustomData in its place among the parameter changes
  // posted beside it, so that a file chosen after a program change lands in the program chosen. A post takes
  // the place of the mailbox's newest post that no round has begun to apply, unless a change of the program
  // parameter was posted after that one: so one choice waits however far the rounds fall behind, and what was
  // chosen for one program never moves into another. False, with nothing queued, for a post larger than the
  // block or while the rounds are too far behind to take another (the queue is full, or parameter changes wait
  // beside it): the caller tries again later, and the order holds.
  int add_mailbox(AAX_CTypeID block, uint32_t size);
  bool post_to_mailbox(int mailbox, void const* data, uint32_t size);
  // Main side, before audio runs: the parameter (registration position) that selects the plug-in's program.
  void set_program_parameter(int parameter);

  // Taps of the last call, in the order of the declared meters.
  int meter_count() const { return int(meter_taps_.size()); }
  float last_meter(int meter) const { return meter_taps_[meter]; }
  // Highest tap since the last take; any thread.
  float take_meter_peak(int meter) { return meter_peaks_[meter].exchange(0.0f, std::memory_order_relaxed); }

 private:
  class host_services;
  struct pending_change {
    int32_t parameter;  // registration position; a mailbox's post: mailbox_mark - mailbox
    float value;
    uint32_t post;      // a mailbox's post: its number
  };
  static constexpr int32_t mailbox_mark = -1;
  static constexpr uint32_t audio_queue_size = 4096;
  // A parameter's change that found the queue full: spill_mark | (post & spill_post_mask) << 32 | value bits, in
  // one word so that a round never takes a value with another post's number; 0 when none waits. A place holds one
  // word per parameter; a program change opens the next place once the one in use holds other changes.
  static constexpr uint64_t spill_mark = uint64_t(1) << 63;
  static constexpr uint64_t spill_post_mask = 0x7fffffff;
  static constexpr uint32_t spill_places = 16;
  struct spilled_change {
    int32_t parameter;
    float value;
    uint64_t post;
  };
  static constexpr uint32_t mailbox_depth = 8;
  // A mailbox's posts live in slots. The audio thread writes a post into a free slot; the newest queued post is
  // "open" while a later post may still take its place: the newer one is written into another slot and swapped
  // in, unless a round claimed the open post first. A program change closes the open post, leaving its slot in
  // `closed`. Whoever ends a post's use (the round that applied or dropped it, the audio thread that replaced
  // it) frees its slot.
  struct mailbox {
    AAX_CTypeID block;
    uint32_t size;                                     // bytes handed to SetCustomData
    std::unique_ptr<unsigned char[]> posts;            // mailbox_depth slots of `size` bytes
    std::atomic<bool> used[mailbox_depth] = {};        // the slot holds a post not yet applied or dropped
    std::atomic<uint32_t> closed[mailbox_depth] = {};  // by post number modulo the depth: a closed post's slot
    std::atomic<uint64_t> open{0};                     // (post number << 32) | (slot + 1) of the open post; 0: none
    uint32_t posted = 0;                               // posts queued (audio thread)
  };
  static uint64_t open_post(uint32_t post, uint32_t slot) { return (uint64_t(post) << 32) | (slot + 1); }

  void lay_out_context(component_description const& component);
  void create_objects(effect_description const& effect);
  void read_parameters();
  void answer_requests();  // main lock held
  void apply_audio_changes(bool drop = false);  // round and main locks held
  void apply_change(int32_t parameter, float value, bool drop);  // the same
  void run_direct_data();                        // round lock held, main lock not
  bool hurried_now();                            // a caller of hurry_until waits
  uint32_t take_post(mailbox& m, uint32_t post);        // round: the slot of a queued post, no longer replaceable
  void spill(int parameter, float normalized, uint64_t post);  // posting thread: into the place in use
  void timer_loop();
  void teardown();
  void touch(std::string const& id, bool touched);  // main lock held
  void release_touches();                           // main lock held
  void note_host_value(int position);               // main lock held: the host set it, so it shows it
  void report_own_changes();                        // main lock held

  instance_options options_;
  process_procedure const* procedure_ = nullptr;   // the one this instance runs (owned by the description)
  int in_count_ = 0;                               // input channels
  int out_count_ = 0;                              // output channels
  int latency_ = 0;                                // samples

  // Algorithm context: one pointer per field.
  std::vector<void*> context_;
  float* in_channels_[2] = {nullptr, nullptr};     // pointed to by the audio-in field
  float* out_channels_[2] = {nullptr, nullptr};    // pointed to by the audio-out field
  int32_t frames_ = 0;                             // buffer-length field
  float rate_ = 0.0f;                              // sample-rate field
  std::vector<float> meter_taps_;                  // meter field
  std::unique_ptr<std::atomic<float>[]> meter_peaks_;
  std::vector<std::pair<AAX_CFieldIndex, std::unique_ptr<port_buffer>>> ports_;  // data-in ports
  std::vector<std::pair<AAX_CFieldIndex, std::unique_ptr<unsigned char[]>>> private_blocks_;
  std::vector<uint32_t> private_sizes_;            // bytes of each private block
  unsigned char midi_node_[64] = {};               // stands for the MIDI node the plug-in never reads
  bool instance_added_ = false;                    // the init procedure ran with "adding"

  std::unique_ptr<host_services> services_;
  std::unique_ptr<AAX_IEffectParameters> parameters_object_;
  std::unique_ptr<AAX_IEffectDirectData> direct_data_;
  std::unique_ptr<AAX_IEffectGUI> gui_;
  std::vector<parameter_info> parameters_;
  std::string bypass_id_;
  bool has_bypass_ = false;

  mutable std::mutex main_mutex_;                  // the host's main thread
  std::mutex post_mutex_;                          // one writer at a time into the ports
  std::mutex request_mutex_;                       // requests from the plug-in
  std::vector<std::pair<std::string, double>> set_requests_;  // editor changes to echo
  std::vector<std::string> changed_ids_;           // values the GUI is to hear about
  std::atomic<double> tempo_{120.0};
  std::vector<std::string> touched_;                // parameters an editor gesture holds
  std::function<void(std::string const&, bool)> gesture_listener_;
  std::function<void(std::string const&, double)> edit_listener_;
  std::function<void(std::string const&, double)> own_change_listener_;
  std::function<void(AAX_IEffectParameters&)> round_listener_;
  std::vector<double> host_view_;                  // per parameter: what the host shows (main lock)

  pending_change audio_queue_[audio_queue_size];   // single producer (audio), single consumer (timer)
  std::atomic<uint32_t> audio_head_{0};            // next slot the audio thread writes
  std::atomic<uint32_t> audio_tail_{0};            // next slot the timer reads
  std::atomic<uint64_t> posts_queued_{0};          // posts queued, ever (the posting thread)
  std::atomic<uint64_t> posts_taken_{0};           // of them, applied, dropped or replaced (round lock)
  std::unique_ptr<std::atomic<uint64_t>[]> spilled_;  // spill_places places of a word per parameter
  std::vector<spilled_change> spill_taken_;         // round: the spilled changes taken, sized once
  std::atomic<uint64_t> spill_posted_{0};          // the newest post spilled (the posting thread)
  std::atomic<uint64_t> spill_swept_{0};           // every spill posted up to this one was taken (round lock)
  uint64_t spilling_until_ = 0;                    // posting thread: spills go on until a round took this one
  uint32_t spill_place_ = 0;                       // posting thread: the place spills go into
  uint64_t spill_place_first_ = 0;                 // posting thread: its first post, 0 while it holds none
  bool spill_place_edited_ = false;                // posting thread: it holds a change other than the program's
  uint64_t spill_place_newest_[spill_places] = {};  // posting thread: each place's newest post; free once swept
  std::vector<std::unique_ptr<mailbox>> mailboxes_;  // set up before audio runs
  int program_parameter_ = -1;                       // its posts close the mailboxes' open posts and open spill places

  std::mutex tick_mutex_;                          // one timer round at a time
  std::mutex timer_mutex_;                         // guards timer_stop_, hurried_ and rounds_done_
  std::condition_variable timer_wake_;
  std::condition_variable round_done_;             // after every round of the timer thread
  bool timer_stop_ = false;
  int hurried_ = 0;                                // callers of hurry_until waiting: rounds a millisecond apart
  uint64_t hurry_asks_ = 0;                        // calls of hurry_until, which wake the timer thread
  uint64_t rounds_done_ = 0;                       // rounds of the timer thread
  std::atomic<bool> timers_hurried_{false};        // told to the plug-in's timers
  std::thread timer_;

  friend class host_services;
};

}  // namespace aax_host
