// Writes the LV2 bundle's .ttl files from the plug-in's description and the parameters it registers.
// Usage: halvane_lv2_ttl <bundle folder> <shared object path inside the bundle>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/layout/page_layout.h"
#include "engine/program/plugin_programs.h"
#include "engine/program/switch_words.h"
#include "host/lv2/file_properties.h"
#include "host/parameter_table.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/host_core/parameter_list.h"
#include "kits/aax/host_core/recorded_description.h"
#include "kits/aax/lv2/lv2_ttl.h"

namespace {

// The program selector's steps are the programs of a new instance, labelled as a program menu shows them: the
// number, then the name where the program has one.
std::vector<std::string> program_labels(aax_host::parameter_list const& list) {
  std::vector<unsigned char> const bytes = list.custom_data(block_bank, bank_bytes);
  auto bank = std::make_unique<program_bank>();
  if (bytes.size() == sizeof *bank) std::memcpy(bank->data(), bytes.data(), bytes.size());
  std::vector<std::string> labels;
  for (int p = 0; p < programs_per_bank; ++p) {
    std::string const name = bytes.empty() ? std::string() : program_name_text((*bank)[std::size_t(p)]);
    std::string label = std::to_string(p + 1);
    if (!name.empty()) label.append(": ").append(name);
    labels.push_back(label);
  }
  return labels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: halvane_lv2_ttl <bundle folder> <shared object path inside the bundle>\n");
    return 2;
  }
  try {
    auto described = aax_host::describe(&GetEffectDescriptions);
    auto const problems = described.collection->check();
    if (described.result != AAX_SUCCESS || !problems.empty())
      throw std::runtime_error("the plug-in's description is not usable" +
                               (problems.empty() ? std::string() : ": " + problems.front()));
    aax_host::effect_description const& effect = described.collection->effects().front();
    aax_host::parameter_list list(effect);
    aax_lv2::bundle_source source;
    source.collection = described.collection.get();
    source.effect = &effect;
    source.parameters = list.parameters();
    source.has_bypass = list.has_bypass();
    source.bypass_id = list.bypass_id();
    std::vector<std::string> const programs = program_labels(list);
    source.value_text = [&](int p, double v) {
      if (list.parameters()[std::size_t(p)].id != program_selector_id) return list.value_text(p, v);
      return programs[std::min<std::size_t>(std::size_t(v * programs.size()), programs.size() - 1)];
    };
    // A switch as the engine plays it (null for any other parameter).
    auto switch_of = [&](int p) {
      parameter_row const* row = find_parameter(list.parameters()[std::size_t(p)].id);
      return row ? find_switch(row->index) : nullptr;
    };
    // Choices the editor offers by name, a host offers by the same names.
    auto named_choices = [&](int p) {
      std::vector<aax_lv2::scale_point> points;
      if (parameter_row const* row = find_parameter(list.parameters()[std::size_t(p)].id))
        for (halvane_layout::named_value const& v : halvane_layout::menu_choices(row->index))
          points.push_back({v.value, v.name});
      return points;
    };
    // A switch that a toggle would misstate (the engine plays it on from some other point than above 0) offers its
    // two values alone, so that a host never holds a value between them; one the editor names by its choices (the
    // mix law) keeps them.
    source.choices = [&](int p) {
      std::vector<aax_lv2::scale_point> points = named_choices(p);
      switch_group const* s = switch_of(p);
      if (points.empty() && s && s->rule != switch_rule::above_zero)
        points = {{0.0, s->off_name}, {1.0, s->on_name}};
      return points;
    };
    source.toggled = [&](int p) {
      switch_group const* s = switch_of(p);
      return s && s->rule == switch_rule::above_zero && named_choices(p).empty();
    };
    source.files.assign(std::begin(halvane_file_properties), std::end(halvane_file_properties));
    source.binary = argv[2];
    source.file_stem = "halvane";
    source.with_ui = true;
    source.license = "Proprietary";
    source.minor_version = 4;  // 2: the first release; 4: the freewheel port
    source.micro_version = 0;
    aax_lv2::write_bundle_ttl(argv[1], source);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_lv2_ttl: %s\n", e.what());
    return 1;
  }
  return 0;
}
