// What the editor's file, browser and preset code needs of the editor: host parameters by editor index and the
// numbered data blocks of the parameters object. The editor view implements it; tests record through it.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine_slot_layout.h"
#include "engine/program/plugin_programs.h"

class editor_link {
 public:
  virtual ~editor_link() = default;
  // Normalised value of the parameter with this editor index (0..365).
  virtual float get_parameter(int index) = 0;
  // Sends a normalised value to the host for the parameter with this editor index.
  virtual void set_parameter(int index, float value) = 0;
  // Reads data block `block` into `data` (at most `size` bytes); the number of bytes written.
  virtual uint32_t get_block(int block, uint32_t size, void* data) = 0;
  // Sends data block `block`; false when the parameters object refused it (an FXB bank file it could not load).
  virtual bool set_block(int block, uint32_t size, void const* data) = 0;
};

// Slot halves in data-block order: IR1-A, IR1-B, IR2-A, IR2-B (blocks 14 to 17).
enum ir_slot_half : int { ir1_a = 0, ir1_b = 1, ir2_a = 2, ir2_b = 3 };
constexpr int ir_path_block(int half) { return 14 + half; }
constexpr int ir_topology_index(int slot) { return slot == 1 ? 8 : 44; }  // ir1_topology, ir2_topology
constexpr int ir_toggle_index(int slot) { return slot == 1 ? 7 : 43; }    // ir1_toggle, ir2_toggle

// Whether a slot's IR-B file plays in the topology its value plays. The engine convolves the B file in True
// Stereo alone: Mono - Stereo loads it but never convolves it (plays_pair_b), and Sim-TS, in Parallel Stereo,
// plays a pair B made from A in its place. Elsewhere IR-B's buttons and load radios do nothing and A loads do not
// pair.
inline bool ir_b_active(float topology_value) { return slot_topology_of(topology_value) == topology_true_stereo; }

// The path of a slot half, as stored: never more than 299 characters, whatever the block answered.
std::string read_slot_path(editor_link& link, int half);
// True when the path fits a program's 300-byte path field with its terminator; otherwise shows a message naming
// the path, so that it is never cut into another file's name.
bool slot_path_fits(std::string const& path);
// Sends a path of a slot half as its characters (the empty path unloads the half); a path that does not
// fit is refused (slot_path_fits) and nothing is sent.
bool send_slot_path(editor_link& link, int half, std::string const& path);
// Current program index (data block 1), bounded to 0..47.
int read_program_index(editor_link& link);
// A copy of the bank (data block 3); false when the block did not answer with a whole bank.
bool read_bank(editor_link& link, program_bank& bank);
