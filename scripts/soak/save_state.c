/* Saves a state of the stereo plug-in for `jalv -l`: instantiated over liblilv, the given controls set, a few
 * blocks of a tone run, then the state written into a folder.
 *
 *   save_state FOLDER [SYMBOL=VALUE ...] */
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define PLUGIN "urn:com.quellwave.halvane:stereo"
#define MAX_URIS 4096
#define BLOCK 1024

static char* uris[MAX_URIS];
static LV2_URID uri_count;

/* Ids are table indices plus one, because LV2 reserves 0 for "no id", which is also what a full
   table returns. A URI seen before gets its old id back: if it sits at index 2, the answer stays
   3. The plug-in and the saving of the state share this table, so an id means the same URI to
   both. */
static LV2_URID map_uri(LV2_URID_Map_Handle h, char const* uri) {
  (void)h;
  for (LV2_URID i = 0; i < uri_count; ++i)
    if (!strcmp(uris[i], uri)) return i + 1;
  if (uri_count == MAX_URIS) return 0;
  uris[uri_count] = strdup(uri);
  return ++uri_count;
}

static char const* unmap_uri(LV2_URID_Unmap_Handle h, LV2_URID urid) {
  (void)h;
  return urid >= 1 && urid <= uri_count ? uris[urid - 1] : NULL;
}

static float* values;
static LilvPlugin const* plugin;

/* lilv calls this with a port symbol while it builds the state. The world comes in through data,
   and the returned pointer leads into values, so what gets saved is the storage the control ports
   were connected to. A symbol the plug-in does not have yields NULL. */
static void const* port_value(char const* symbol, void* data, uint32_t* size, uint32_t* type) {
  LilvWorld* world = data;
  LilvNode* sym = lilv_new_string(world, symbol);
  LilvPort const* port = lilv_plugin_get_port_by_symbol(plugin, sym);
  lilv_node_free(sym);
  if (!port) return NULL;
  *size = sizeof(float);
  *type = map_uri(NULL, LV2_ATOM__Float);
  return &values[lilv_port_get_index(plugin, port)];
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FOLDER [SYMBOL=VALUE ...]\n", argv[0]);
    return 2;
  }
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, PLUGIN);
  plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  if (!plugin) {
    fprintf(stderr, "save_state: %s not found on LV2_PATH\n", PLUGIN);
    return 1;
  }
  LV2_URID_Map map = {NULL, map_uri};
  LV2_URID_Unmap unmap = {NULL, unmap_uri};
  LV2_Feature map_feature = {LV2_URID__map, &map};
  LV2_Feature unmap_feature = {LV2_URID__unmap, &unmap};
  LV2_Feature const* features[] = {&map_feature, &unmap_feature, NULL};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, features);
  if (!instance) return 1;
  uint32_t const ports = lilv_plugin_get_num_ports(plugin);
  values = calloc(ports, sizeof(float));
  float* mins = calloc(ports, sizeof(float));
  float* maxs = calloc(ports, sizeof(float));
  lilv_plugin_get_port_ranges_float(plugin, mins, maxs, values);
  static float audio[4][BLOCK];
  static uint64_t atoms[2][1024];
  LilvNode* audio_class = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
  LilvNode* input_class = lilv_new_uri(world, LILV_URI_INPUT_PORT);
  LilvNode* control_class = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
  int audio_index = 0, atom_index = 0;
  for (uint32_t p = 0; p < ports; ++p) {
    LilvPort const* port = lilv_plugin_get_port_by_index(plugin, p);
    /* lilv reports NaN for a port without a default value. */
    if (isnan(values[p])) values[p] = 0.0f;
    for (int a = 2; a < argc; ++a) {
      char const* eq = strchr(argv[a], '=');
      char const* sym = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      /* The lengths are compared as well, so that a symbol which is just the beginning of another
         cannot match: "gain" has 4 characters and does not take "gain_mod=3". When a symbol is
         given twice, the later argument wins. */
      if (eq && strlen(sym) == (size_t)(eq - argv[a]) && !strncmp(sym, argv[a], eq - argv[a])) values[p] = atof(eq + 1);
    }
    if (lilv_port_is_a(plugin, port, audio_class)) {
      lilv_instance_connect_port(instance, p, audio[audio_index++ % 4]);
    } else if (lilv_port_is_a(plugin, port, control_class)) {
      lilv_instance_connect_port(instance, p, &values[p]);
    } else {
      uint64_t* buffer = atoms[atom_index++ % 2];
      LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*)buffer;
      seq->atom.type = map_uri(NULL, LV2_ATOM__Sequence);
      /* An input gets the size of the bare sequence body, which means no events. An output
         announces its capacity instead: 8192 bytes less the 8-byte atom header, 8184. */
      seq->atom.size = lilv_port_is_a(plugin, port, input_class) ? sizeof(LV2_Atom_Sequence_Body)
                                                                  : sizeof atoms[0] - sizeof(LV2_Atom);
      seq->body.unit = 0;
      seq->body.pad = 0;
      lilv_instance_connect_port(instance, p, buffer);
    }
  }
  lilv_instance_activate(instance);
  for (int b = 0; b < 100; ++b) {
    /* 0.0576 radians per sample at 48 kHz is a tone of about 440 Hz. Counting from b * BLOCK keeps
       its phase continuous across blocks. Buffers 0 and 1 belong to the first two audio ports in
       index order. */
    for (int i = 0; i < BLOCK; ++i) audio[0][i] = audio[1][i] = 0.14f * sinf(0.0576f * (float)(b * BLOCK + i));
    for (int a = 0; a < atom_index && a < 2; ++a) {
      LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*)atoms[a];
      if (seq->atom.size != sizeof(LV2_Atom_Sequence_Body)) seq->atom.size = sizeof atoms[0] - sizeof(LV2_Atom);
    }
    lilv_instance_run(instance, BLOCK);
    usleep(20000);
  }
  LilvState* state = lilv_state_new_from_instance(plugin, instance, &map, NULL, argv[1], argv[1], argv[1],
                                                  port_value, world, 0, features);
  /* A state that could not be created counts as a failure too, so the exit code covers both steps. */
  int const r = state ? lilv_state_save(world, &map, &unmap, state, NULL, argv[1], "state.ttl") : 1;
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  printf("save_state: %s %s\n", argv[1], r == 0 ? "saved" : "failed");
  return r == 0 ? 0 : 1;
}
