// Builds the editor's pages for the default program without a host and prints their manifest, or writes
// pictures of the pages built so far.
//
//   halvane_layout_manifest <resources folder> [scheme] [--png <folder>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/layout/build/manifest.h"
#include "editor/layout/build/standalone_editor.h"
#include "host/parameter_table.h"
#include "kits/gui/vstgui.h"

using namespace halvane_layout;

namespace {

class quiet_listener : public VSTGUI::CControlListener {
 public:
  void valueChanged(VSTGUI::CControl*) override {}
};

// One picture to render: the page and type tab handed to the editor, the end of the file name, and
// the two parameter values set beforehand. A negative ir1_topology means that parameter 8 keeps
// the program's default.
struct picture {
  page top;
  long type_tab;
  char const* name;
  float ir1_topology;  // value of parameter 8 for this picture
  float sim_ts_mode;   // value of parameter 332
};

// Every page built here; the IR1 Edit page once per second-row group.
constexpr picture pictures[] = {
    {page::ir1_edit, 0, "ir1_edit_parallel", 0.0f, 0.0f},
    {page::ir1_edit, 0, "ir1_edit_parallel_sim_ts", 0.0f, 1.0f},
    {page::ir1_edit, 0, "ir1_edit_true_stereo", 1.0f / 3.0f, 0.0f},
    {page::ir1_edit, 0, "ir1_edit_tressel", 1.0f, 0.0f},
    {page::ir2_edit, 0, "ir2_edit", -1.0f, 0.0f},
    {page::ir1_eq, -1, "ir1_eq", -1.0f, 0.0f},
    {page::ir2_eq, -1, "ir2_eq", -1.0f, 0.0f},
    {page::splitmod, -1, "splitmod", -1.0f, 0.0f},
    {page::chorus, -1, "chorus", -1.0f, 0.0f},
    {page::delay, -1, "delay", -1.0f, 0.0f},
    {page::post_eq, -1, "post_eq", -1.0f, 0.0f},
};

// Overwrites one parameter inside the program's memory. The row's word counts 4-byte units, so
// word 10 would start at byte 40. The index must be one that the parameter table knows, since the
// row is used without a check.
void store(VST_Plugin_Program& program, int index, float value) {
  parameter_row const* row = parameter_at_index(index);
  std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * row->word, &value, sizeof value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <resources folder> [scheme] [--png <folder>]\n", argv[0]);
    return 2;
  }
  VSTGUI::setBitmapResourceFolder(argv[1]);
  int scheme = 0;
  std::string png;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
      png = argv[++i];
    else
      scheme = std::atoi(argv[i]);
  }
  if (scheme < 0 || scheme >= scheme_count) {
    std::fprintf(stderr, "scheme %d: 0 to 8\n", scheme);
    return 2;
  }
  quiet_listener listener;
  tab_tree_options options;
  options.hide_lower_pane = 1;

  VST_Plugin_Program program;
  // Without a folder only the manifest goes to standard output, so it can be redirected or
  // compared as it is.
  if (png.empty()) {
    program_values values(program);
    standalone_editor editor(scheme, values, options, &listener);
    std::fputs(manifest(editor.built()).c_str(), stdout);
    return 0;
  }
  for (picture const& p : pictures) {
    // Each picture starts from a fresh copy of the default program, so a topology stored for one
    // page can't carry over to the next.
    VST_Plugin_Program shown = program;
    if (p.ir1_topology >= 0.0f) store(shown, 8, p.ir1_topology);
    // Unlike parameter 8, this one is written for each picture, also when it is 0.
    store(shown, 332, p.sim_ts_mode);
    program_values values(shown);
    // Made after both values are stored, so that the pages are built from them.
    standalone_editor editor(scheme, values, options, &listener);
    std::string const path = png + "/scheme" + std::to_string(scheme) + "_" + p.name + ".png";
    // The first failure ends the run; the paths printed until then name the pictures that were
    // written.
    if (!editor.render(p.top, path, p.type_tab)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
