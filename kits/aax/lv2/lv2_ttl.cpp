/*
 * Writes the Turtle files by which an LV2 host finds and describes the effect: one data file for
 * each stem configuration the effect offers, and a manifest naming them. Data flows one way, from
 * the caller's bundle_source through small text helpers into string streams, and from there to
 * disk. Port indices come from port_layout, the type the running front also exposes in its
 * instance_view, so text and audio code must agree on that order. The manifest is written last,
 * after the data files it points to, and a failure leaves by exception.
 */
#include "kits/aax/lv2/lv2_ttl.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kits/aax/lv2/lv2_layout.h"

namespace aax_lv2 {

namespace {

// Makes a Turtle string literal, quotes included. A quote or backslash gets a backslash in front,
// so a"b comes out as "a\"b".
std::string quoted(std::string const& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      // A short Turtle literal may not span lines, so the line break is written as backslash and
      // n, and the raw character is skipped.
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Nine significant digits are enough to bring a float back exactly, so a scale point reads as the
// value it was made from.
std::string number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  std::string s = buffer;
  // Without a point or exponent Turtle would read an integer; 1 becomes 1.0, while 0.25 and 1e-05
  // stay as they are.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Both formats must match within one procedure; an input from one and an output from another do
// not make a configuration.
bool offers(aax_host::effect_description const& e, configuration const& c) {
  for (auto const& component : e.components)
    for (auto const& p : component.procedures)
      if (p.property(AAX_eProperty_InputStemFormat) == c.input && p.property(AAX_eProperty_OutputStemFormat) == c.output)
        return true;
  return false;
}

// Takes the meters of the first component that declares a meter field and ignores later ones. The
// names keep the order of the ids, which sets the order of the meter ports; with no such field the
// list is empty.
std::vector<std::string> meter_names(aax_host::effect_description const& e) {
  std::vector<std::string> names;
  for (auto const& component : e.components) {
    aax_host::field_declaration const* m = component.field(aax_host::field_kind::meters);
    if (!m) continue;
    for (AAX_CTypeID id : m->meter_ids) {
      std::string name = "Meter";
      // An id without a description keeps the plain name "Meter"; if several descriptions share
      // the id, the last one wins.
      for (auto const& d : e.meters)
        if (d.id == id) name = d.name;
      names.push_back(name);
    }
    break;
  }
  return names;
}

// The block ends in a semicolon, not a full stop, because the plug-in's statement goes on after
// it.
void audio_port(std::ostream& o, char const* direction, uint32_t index, std::string const& symbol,
                std::string const& name) {
  o << "  lv2:port [\n    a lv2:" << direction << "Port , lv2:AudioPort ;\n    lv2:index " << index
    << " ;\n    lv2:symbol " << quoted(symbol) << " ;\n    lv2:name " << quoted(name) << "\n  ] ;\n";
}

// A control port's list: the host offers these values by name and no other.
void enumeration(std::ostream& o, std::vector<scale_point> const& points) {
  // Starts by closing the property the caller left open, so the caller must write no semicolon
  // before the call and must end the port itself after it.
  o << " ;\n    lv2:portProperty lv2:enumeration";
  for (scale_point const& p : points)
    o << " ;\n    lv2:scalePoint [ rdfs:label " << quoted(p.label) << " ; rdf:value " << number(p.value) << " ]";
}

// Writes the file parameters as statements of their own, then the plug-in as one long statement
// that stays open until the last port. The effect must have at least one name, which
// write_bundle_ttl checks beforehand.
void write_plugin(std::ostream& o, bundle_source const& s, configuration const& c) {
  aax_host::effect_description const& e = *s.effect;
  // Holds positions in s.parameters, not ids. controls[k], symbols[k] and the port at
  // first_control() + k belong together.
  std::vector<int> const controls = control_parameters(s.parameters, s.has_bypass, s.bypass_id);
  std::vector<std::string> const symbols = control_symbols(s.parameters, controls);
  std::vector<std::string> const meters = meter_names(e);
  port_layout layout;
  // All four counts must be set before any index is asked for, since the position of a port
  // depends on how many come before it.
  layout.audio_in = uint32_t(AAX_StemChannelCount(c.input));
  layout.audio_out = uint32_t(AAX_StemChannelCount(c.output));
  layout.controls = uint32_t(controls.size());
  layout.meters = uint32_t(meters.size());

  o << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
       "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
       "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
       "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
       "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
       "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
       "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
       "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
       "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
       "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";
  for (file_property const& f : s.files)
    o << "<" << property_uri(e.effect_id, f) << ">\n  a lv2:Parameter ;\n  rdfs:label " << quoted(f.label)
      << " ;\n  rdfs:range atom:Path .\n\n";
  // A plug-in is a doap:Project as well, which its name, maintainer and licence describe.
  o << "<" << plugin_uri(e.effect_id, c) << ">\n  a lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n";
  o << "  doap:name " << quoted(e.names.front() + " (" + c.label + ")") << " ;\n";
  if (!s.collection->manufacturer().empty())
    o << "  doap:maintainer [ foaf:name " << quoted(s.collection->manufacturer()) << " ] ;\n";
  if (!s.license.empty()) o << "  doap:license " << quoted(s.license) << " ;\n";
  o << "  lv2:optionalFeature urid:map ;\n";
  o << "  lv2:extensionData state:interface ;\n";
  if (s.with_ui) o << "  <http://lv2plug.in/ns/extensions/ui#ui> <" << ui_uri(e.effect_id) << "> ;\n";
  // Joins the files into one property: two give "patch:writable <a> , <b> ;", and none writes
  // nothing.
  for (std::size_t i = 0; i < s.files.size(); ++i)
    o << (i ? " , " : "  patch:writable ") << "<" << property_uri(e.effect_id, s.files[i]) << ">"
      << (i + 1 == s.files.size() ? " ;\n" : "");

  // Indexed by channel count less one, then by channel: mono gives "in", stereo "in_l" and "in_r".
  // The tables hold no more than two channels, so a wider configuration needs them extended first.
  static char const* const channel_names[2][2] = {{"", ""}, {"_l", "_r"}};
  static char const* const channel_labels[2][2] = {{"", ""}, {" L", " R"}};
  for (uint32_t ch = 0; ch < layout.audio_in; ++ch)
    audio_port(o, "Input", layout.first_audio_in() + ch, std::string("in") + channel_names[layout.audio_in - 1][ch],
               std::string("In") + channel_labels[layout.audio_in - 1][ch]);
  for (uint32_t ch = 0; ch < layout.audio_out; ++ch)
    audio_port(o, "Output", layout.first_audio_out() + ch,
               std::string("out") + channel_names[layout.audio_out - 1][ch],
               std::string("Out") + channel_labels[layout.audio_out - 1][ch]);

  for (std::size_t k = 0; k < controls.size(); ++k) {
    aax_host::parameter_info const& p = s.parameters[std::size_t(controls[k])];
    // Ports carry normalized values, so a default outside their range is brought to the nearer
    // end: 1.2 becomes 1.
    double const def = p.default_value < 0.0 ? 0.0 : p.default_value > 1.0 ? 1.0 : p.default_value;
    // The last property is left without a semicolon, because the branches below may add more.
    o << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << layout.first_control() + k
      << " ;\n    lv2:symbol " << quoted(symbols[k]) << " ;\n    lv2:name " << quoted(p.name)
      << " ;\n    lv2:default " << number(def) << " ;\n    lv2:minimum 0.0 ;\n    lv2:maximum 1.0";
    // The first match decides: named choices, then a toggle, then a stepped list. A control that
    // fits none stays a plain continuous range.
    std::vector<scale_point> const named = s.choices ? s.choices(controls[k]) : std::vector<scale_point>();
    if (!named.empty()) {
      enumeration(o, named);
    } else if (p.steps == 2 || (s.toggled && s.toggled(controls[k]))) {
      o << " ;\n    lv2:portProperty lv2:toggled";
    } else if (int32_t const steps = enumerated_steps(p)) {
      // One scale point in the middle of each step, labelled as the plug-in shows it.
      std::vector<scale_point> points;
      for (int32_t step = 0; step < steps; ++step) {
        float const v = step_middle(steps, step);
        std::string label = s.value_text ? s.value_text(controls[k], v) : std::string();
        // With no text from the plug-in the steps are numbered from one, so step 0 is labelled
        // "1".
        if (label.empty()) label = std::to_string(step + 1);
        points.push_back({v, label});
      }
      o << " ;\n    pprops:rangeSteps " << steps;
      enumeration(o, points);
    }
    o << "\n  ] ;\n";
  }

  // Defaults to 1, so the effect is heard unless the host turns it off.
  o << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << layout.enabled()
    << " ;\n    lv2:symbol \"enabled\" ;\n    lv2:name \"Enabled\" ;\n    lv2:designation lv2:enabled ;\n"
       "    lv2:default 1 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1 ;\n"
       "    lv2:portProperty lv2:toggled , lv2:integer\n  ] ;\n";
  // The symbol uses the meter's position, not its name, so two meters with the same name still get
  // distinct symbols, as LV2 demands.
  for (uint32_t m = 0; m < layout.meters; ++m)
    o << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << layout.first_meter() + m
      << " ;\n    lv2:symbol \"meter_" << m << "\" ;\n    lv2:name " << quoted(meters[m] + " Level")
      << " ;\n    lv2:minimum 0.0 ;\n    lv2:maximum 1.0\n  ] ;\n";
  o << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << layout.latency()
    << " ;\n    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n    lv2:designation lv2:latency ;\n"
       "    lv2:minimum 0 ;\n    lv2:maximum 262144 ;\n    lv2:portProperty lv2:reportsLatency , lv2:integer\n"
       "  ] ;\n";
  o << "  lv2:port [\n    a lv2:InputPort , atom:AtomPort ;\n    lv2:index " << layout.control()
    << " ;\n    lv2:symbol \"control\" ;\n    lv2:name \"Control\" ;\n    atom:bufferType atom:Sequence ;\n"
       "    atom:supports time:Position , patch:Message ;\n    lv2:designation lv2:control ;\n"
       "    lv2:portProperty lv2:connectionOptional\n  ] ;\n";
  // Room for a report of every file at its longest in one block.
  uint32_t report_bytes = 64;
  // Adds a fixed allowance for each file to its path size: two files of 1024 bytes ask for 64 + 2
  // * (96 + 1024) = 2304 bytes.
  for (file_property const& f : s.files) report_bytes += 96 + f.size;
  o << "  lv2:port [\n    a lv2:OutputPort , atom:AtomPort ;\n    lv2:index " << layout.notify()
    << " ;\n    lv2:symbol \"notify\" ;\n    lv2:name \"Notify\" ;\n    atom:bufferType atom:Sequence ;\n"
       "    atom:supports patch:Message ;\n    lv2:designation lv2:control ;\n"
       "    lv2:portProperty lv2:connectionOptional ;\n    rsz:minimumSize "
    << report_bytes << "\n  ] ;\n";
  // This port must stay last in the text: its closing full stop ends the plug-in's whole
  // statement, and a port written after it would be a syntax error. It is optional, so a host may
  // leave it unconnected.
  o << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << layout.freewheel()
    << " ;\n    lv2:symbol \"freewheel\" ;\n    lv2:name \"Freewheel\" ;\n    lv2:designation lv2:freeWheeling ;\n"
       "    lv2:default 0 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1 ;\n"
       "    lv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprops:notOnGUI\n  ] .\n";
}

// Replaces an existing file. Binary mode keeps line ends the same on each platform.
void write_file(std::string const& path, std::string const& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  // Closing flushes the buffer, so the test after it also catches a full disk as well as a file
  // that never opened.
  f.close();
  if (!f) throw std::runtime_error("Cannot write " + path);
}

}  // namespace

void write_bundle_ttl(std::string const& folder, bundle_source const& s) {
  if (!s.collection || !s.effect || s.effect->names.empty()) throw std::runtime_error("no effect to describe");
  std::ostringstream manifest;
  manifest << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
  for (configuration const& c : configurations) {
    // A configuration the effect lacks gets neither a data file nor a manifest entry.
    if (!offers(*s.effect, c)) continue;
    // The manifest names this file by a relative reference, so both must lie in the same folder.
    // The name goes in unescaped and must therefore be valid inside a Turtle IRI.
    std::string const file = s.file_stem + "-" + c.suffix + ".ttl";
    // The version goes into the manifest, where a host looks for it before it loads a plug-in's data.
    manifest << "<" << plugin_uri(s.effect->effect_id, c) << ">\n  a lv2:Plugin ;\n  lv2:binary <" << s.binary
             << "> ;\n  lv2:minorVersion " << s.minor_version << " ;\n  lv2:microVersion " << s.micro_version
             << " ;\n  rdfs:seeAlso <" << file << "> .\n\n";
    std::ostringstream plugin;
    write_plugin(plugin, s, c);
    write_file(folder + "/" + file, plugin.str());
  }
  // One editor entry serves all configurations; each plug-in's data refers to the same URI. It
  // requires instance-access because the editor works on the running instance itself.
  if (s.with_ui)
    manifest << "<" << ui_uri(s.effect->effect_id) << ">\n  a <http://lv2plug.in/ns/extensions/ui#X11UI> ;\n"
             << "  <http://lv2plug.in/ns/extensions/ui#binary> <" << s.binary << "> ;\n"
             << "  lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> ;\n"
             << "  lv2:optionalFeature <http://lv2plug.in/ns/extensions/ui#resize> ,\n"
             << "    <http://lv2plug.in/ns/extensions/ui#touch> ,\n"
             << "    <http://lv2plug.in/ns/extensions/ui#noUserResize> ;\n"
             << "  lv2:extensionData <http://lv2plug.in/ns/extensions/ui#idleInterface> .\n";
  // If a data file failed, the exception has already left the function, and no new manifest points
  // to an incomplete set.
  write_file(folder + "/manifest.ttl", manifest.str());
}

}  // namespace aax_lv2
