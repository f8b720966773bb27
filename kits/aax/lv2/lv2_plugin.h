// The LV2 front: an effect described through the plug-in SDK stand-in, run as LV2 plug-ins over the host
// core. It only translates: ports into host parameter changes, tempo and audio calls of one
// `aax_host::plugin_instance`, whose own thread runs the plug-in's timers. An instance is made at a host rate
// the plug-in runs at, with the latency the effect declares when described for that rate.
//
// In run() (audio thread) a control port that moved since it was last seen, and a file the host chose, are
// queued for the host core's next timer round, a program change first; each control's change is also handed to
// the plug-in's audio side as it is queued (`play_change`), so that it plays from the block that carries it
// however fast the host runs its blocks, while the round does the rest (the editor, the state). The audio block
// goes to the instance and through the front's own bypass (lv2:enabled); the meters, the latency and the files
// the plug-in holds (on the notify port) are written back. activate() applies what run() queued before the host
// paused, then the control values at hand, at once, and, when the plug-in glue can tell, waits until the plug-in
// has taken them in, so that an offline host renders the settings it asked for from the first sample; after a
// deactivate() the algorithm first forgets the sound it played (the host reinitialises the instance). While
// the host says it runs offline (lv2:freeWheeling, on above 0), run() waits, before it plays its block, until the
// plug-in has taken in and finished what the block's changes, or a restore before it, started off the audio thread
// (a program, a file, work a control's change starts: `play_change` says so), so that an export plays each change
// from its block and the same session exports alike every time. For the work of one change, and of those made while
// it is still owed, it waits no longer than `settle_timeout_ms` in all: then it says so on standard error, goes on
// and waits for nothing more until that work is finished; the change plays once it is ready. activate() says so too
// when its own wait runs out. A host that runs its blocks further ahead of the clock, over the last fraction of a
// second and over its newest part alike, than a real-time host ever does renders offline too, said or not (the
// time run() waited is not the host's, so a render stays offline across the plug-in's waits). Without the port the
// host may be a player whose card drains in wall time: for one change run() holds it, in all, no longer than it was
// ahead of the wall clock when first held for it, less the eighth of a second (or block and a half) it keeps ahead;
// a change whose work takes longer plays late. In real time (a host at the clock's pace, however far ahead it ran
// before: from the block where the port goes off, or within about a sixteenth of a second of its blocks back at that
// pace without the port) run() never waits. The plug-in's chunk is its LV2 state, so a host's session keeps what no port holds (the IR files); the ports'
// values as last seen are saved beside it, so that a restored session takes the host's saved ports for what they
// were, whatever the plug-in changed behind them (another program, a page menu). The host core takes every
// control's change (what its queue has no room for it merges, the last value of each control winning); a block
// with a file it cannot take yet (or that meets a save that queues such blocks) keeps the rest as a block; the
// next block takes the blocks waiting first, in the host's order. A save, which a host may make beside run(),
// holds every change queued before it and the blocks waiting; a restore drops what waits.
#pragma once

#include <lv2/core/lv2.h>

#include <atomic>
#include <limits>
#include <string>

#include "kits/aax/aax_description.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/lv2/lv2_layout.h"

namespace aax_lv2 {

struct front_config {
  AAX_Result (*describe)(AAX_ICollection*) = nullptr;  // the plug-in's entry
  // True once the plug-in has taken in every change made so far; null: activate() does not wait.
  bool (*settled)(aax_host::plugin_instance&) = nullptr;
  // True once the plug-in has finished what the changes taken so far started off the audio thread (what it does
  // afterwards only to show it not waited for); null: an offline run() does not wait.
  bool (*work_done)(aax_host::plugin_instance&) = nullptr;
  // Told on the audio thread, before the block, whenever the host starts or stops rendering offline (and before the
  // first block after activate()): the plug-in may then spend time on the audio thread to play each change exactly
  // from its block. Must not block. Null: not told.
  void (*offline)(aax_host::plugin_instance&, bool on) = nullptr;
  // activate() gives up waiting after this; an offline run() waits for the work of one change no longer than this,
  // over all the blocks it waits in.
  int settle_timeout_ms = 30000;
  file_property const* files = nullptr;                // files the plug-in takes by path
  int file_count = 0;
  // Told (in a timer round, on the main side) of a path the host chose that the file's block cannot hold
  // whole; the path is refused and the plug-in keeps the file it has. Paths are handed over up to
  // refused_path_bytes - 1 bytes. Null: refused without a word.
  void (*file_refused)(file_property const& file, std::string const& path) = nullptr;
  // The parameter whose control port selects the program, or null. A block's change of it is taken before the
  // block's other port changes and files, so that what the host changes with a program change lands in the
  // program chosen, as its ports say when the block ends.
  char const* program_parameter = nullptr;
  // Told (on the thread that queues it: the audio thread, or a save's on its behalf) of a control's change as it
  // is queued for the timer round, with the number the host core gave the post (plugin_instance::audio_posts):
  // the plug-in plays it from its audio thread's next block. True when the change starts work the plug-in
  // finishes off the audio thread (an offline host waits for it, with `work_done`). Must neither block nor
  // allocate. Null: a change plays once a timer round has applied it.
  bool (*play_change)(aax_host::plugin_instance& instance, int parameter, float normalized, uint64_t post) = nullptr;
  // Told on the audio thread, before the block, of the tempo a block's time:Position carries (beats per minute, as
  // the host core's transport then reports it): the plug-in may play it from that block. Must neither block nor
  // allocate. Null: the plug-in hears of a tempo through its transport alone.
  void (*play_tempo)(aax_host::plugin_instance& instance, double beats_per_minute) = nullptr;
  // Host rates (Hz) the plug-in runs at: instantiate refuses any other, saying so on standard error.
  double lowest_rate = 0.0;
  double highest_rate = std::numeric_limits<double>::infinity();
};
inline constexpr uint32_t refused_path_bytes = 4096;

// What an editor needs of a running plug-in, from the handle the instance-access feature gives it: the host
// core's instance and the control port of each host parameter. False for a handle this front did not make.
struct instance_view {
  aax_host::plugin_instance* instance = nullptr;
  port_layout layout;
  std::vector<int> controls;  // host parameter (registration position) of each control port
  // Per control port: an editor that writes a control port to show the host a value the plug-in already holds
  // stores it here first, so that the port's move to it is not taken for an edit.
  std::atomic<float>* following = nullptr;
};
bool view_instance(LV2_Handle handle, instance_view& out);

// The descriptor of plug-in `index` (the configurations the effect offers, in order), or null.
LV2_Descriptor const* descriptor(front_config const& config, uint32_t index);

}  // namespace aax_lv2
