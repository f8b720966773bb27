/*
 * Tells the host what the plug-in consists of. GetEffectDescriptions hands the collection to
 * describe_effect, which makes one effect and one component descriptor, fills and adds that
 * component for each stem configuration, and then adds the object factories and the meters.
 * DescribeAlgorithmComponent declares the context fields by number; the numbers must match the
 * order of the pointers in SRodaZavo_Alg_Context, which the static assertions check in part. The
 * latency it declares is read from the settings and converted for the host's rate.
 */
#include "host/rodazavo_describe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>

#include "engine/core/engine_rates.h"
#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_direct_data.h"
#include "host/rodazavo_parameters.h"
#include "platform/typed_settings.h"

namespace {

constexpr uint32_t largest_reported_latency = 8192;

// Data ports in declaration order: bypass, bank and tempo, then one byte per pending flag.
struct data_port {
  AAX_CFieldIndex field;
  uint32_t size;
};
constexpr data_port data_ports[] = {
    {bypass_field, sizeof(int32_t)}, {bank_field, bank_bytes}, {tempo_field, sizeof(double)}};
constexpr pending_flag flag_ports[] = {
    flag_update_acknowledge, flag_ir1_partial, flag_ir2_partial, flag_ir1_full, flag_ir2_full, flag_buffer_silence,
    flag_programs_changed, flag_tempo, flag_chorus_master, flag_chorus_ir1, flag_chorus_ir2, flag_delay_master,
    flag_delay_ir1, flag_delay_ir2, flag_pitch_ir1, flag_pitch_ir2, flag_post_eq, flag_program_load,
};
// If pending_flag_count grows without a port added above, the build stops here; the check counts
// the entries and does not compare them.
static_assert(std::size(flag_ports) == pending_flag_count);

// The context's members sit at the fields declared for them.
static_assert(offsetof(SRodaZavo_Alg_Context, bypass) == bypass_field * sizeof(void*));
static_assert(offsetof(SRodaZavo_Alg_Context, tempo) == tempo_field * sizeof(void*));
static_assert(offsetof(SRodaZavo_Alg_Context, bank) == bank_field * sizeof(void*));

struct configuration {
  AAX_EStemFormat input, output;
  AAX_CTypeID native_code;
  AAX_CTypeID audiosuite_code;
};
// DescribeAlgorithmComponent finds its row by the pair of stem formats, so a pair may stand here
// only once.
constexpr configuration configurations[3] = {
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_FourCC("HL11"), AAX_FourCC("HAS1")},
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_FourCC("HL1x"), AAX_FourCC("HAS2")},
    {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, AAX_FourCC("VI1d"), AAX_FourCC("HAS3")},
};

AAX_CPropertyValue property_code(AAX_CTypeID code) { return static_cast<AAX_CPropertyValue>(code); }

// Null until set_effect_gui_factory runs. The host is given create_effect_gui, which reads this at
// the moment of the call, so the editor may supply its factory after the effect has been
// described.
std::atomic<effect_gui_factory> gui_factory{nullptr};

AAX_IEffectGUI* create_effect_gui() {
  effect_gui_factory const factory = gui_factory.load();
  return factory ? factory() : nullptr;
}

template <int in_channels, int out_channels>
AAX_Result register_procedures(AAX_IComponentDescriptor* component, AAX_IPropertyMap* properties) {
  return component->AddProcessProc_Native<SRodaZavo_Alg_Context>(
      &RodaZavo_AlgorithmProcessFunction<in_channels, out_channels>, properties,
      &RodaZavo_AlgorithmInitFunction<in_channels, out_channels>, nullptr, nullptr);
}

// Returns null when the effect yields no map; describe_effect then gives up before the effect
// joins the collection.
AAX_IPropertyMap* meter_properties(AAX_IEffectDescriptor* effect, int type) {
  AAX_IPropertyMap* map = effect->NewPropertyMap();
  if (!map) return nullptr;
  map->AddProperty(AAX_eProperty_Meter_Type, type);
  map->AddProperty(AAX_eProperty_Meter_Orientation, 0);
  return map;
}

AAX_Result describe_effect(AAX_ICollection* collection) {
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect) return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;
  effect->AddName("Halvane");
  effect->AddCategory(AAX_ePlugInCategory_Reverb);
  // Field 8 is the place of the transport pointer in the context.
  component->AddMIDINode(8, AAX_eMIDINodeType_Transport, "Halvane Transport", 1);
  // Starts at 0, so a call that leaves it untouched ends as rate 0 in engine_rate and not as a
  // random value.
  AAX_CSampleRate host_rate = 0;
  collection->GetSampleRate(&host_rate);
  for (configuration const& c : configurations) {
    DescribeAlgorithmComponent(component, c.input, c.output, host_rate);
    effect->AddComponent(component);
  }
  effect->AddProcPtr(&RodaZavo_Parameters::Create, AAX_eProcPtrID_Create_EffectParameters);
  effect->AddProcPtr(&create_effect_gui, AAX_eProcPtrID_Create_EffectGUI);
  effect->AddProcPtr(&RodaZavo_DirectData::Create, AAX_eProcPtrID_Create_EffectDirectData);
  AAX_IPropertyMap* input_meter = meter_properties(effect, 0);
  if (!input_meter) return AAX_ERROR_NULL_OBJECT;
  effect->AddMeterDescription(cRodaZavo_MeterID[0], "Input", input_meter);
  AAX_IPropertyMap* output_meter = meter_properties(effect, 1);
  if (!output_meter) return AAX_ERROR_NULL_OBJECT;
  effect->AddMeterDescription(cRodaZavo_MeterID[1], "Output", output_meter);
  // Added last, so that an early return above leaves the collection without a half-described
  // effect.
  return collection->AddEffect(kEffectID_RodaZavo, effect);
}

}  // namespace

int rate_divider_at(AAX_CSampleRate host_rate) {
  int sr_norm = 0;
  try {
    sr_norm = extract_data_from_registry_sr_gain();
  } catch (std::exception const&) {
  }
  // The host rate goes through engine_rate, the same conversion the engine is made with, so the
  // divider is chosen from the same whole number: 44100.5 counts as 44100 in both places.
  return rate_divider_for(sr_norm, engine_rate(&host_rate));
}

void set_effect_gui_factory(effect_gui_factory factory) { gui_factory.store(factory); }

void DescribeAlgorithmComponent(AAX_IComponentDescriptor* component, AAX_EStemFormat input, AAX_EStemFormat output,
                                AAX_CSampleRate host_rate, bool) {
  // Fields 1 to 5 are the positions of inputs, outputs, frames, meter_taps and sample_rate in the
  // context. They are written out as plain numbers here, so moving one of those members means
  // changing its number too.
  component->AddAudioIn(1);
  component->AddAudioOut(2);
  component->AddAudioBufferLength(3);
  component->AddMeters(4, cRodaZavo_MeterID, 2);
  for (data_port const& p : data_ports) component->AddDataInPort(p.field, p.size, AAX_eDataInPortType_Buffered);
  for (pending_flag f : flag_ports)
    component->AddDataInPort(flag_field(f), sizeof(uint8_t), AAX_eDataInPortType_Buffered);
  component->AddSampleRate(5);
  component->AddPrivateData(private_data_field, sizeof(SRodaZavo_Private), 0);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (!properties) return;
  properties->AddProperty(AAX_eProperty_ManufacturerID, property_code(AAX_FourCC("QlWv")));
  properties->AddProperty(AAX_eProperty_ProductID, property_code(AAX_FourCC("VI1d")));
  try {
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails like
    // 8193, while 0 and 8192 pass. A refused or unreadable latency adds no property, and the
    // description goes on without it.
    int const latency = extract_data_from_registry_latency();
    if (static_cast<uint32_t>(latency) <= largest_reported_latency)
      properties->AddProperty(AAX_eProperty_LatencyContribution,
                              host_latency_frames(latency, rate_divider_at(host_rate)));
  } catch (std::exception const&) {
  }
  properties->AddProperty(AAX_eProperty_Option60, 1);
  for (configuration const& c : configurations) {
    if (c.input != input || c.output != output) continue;
    properties->AddProperty(AAX_eProperty_InputStemFormat, c.input);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, c.output);
    properties->AddProperty(AAX_eProperty_PlugInID_Native, property_code(c.native_code));
    properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                            property_code(c.audiosuite_code));
    // Template arguments must be constants, so the channel counts found at run time pick one of
    // three instantiations: mono to stereo gives 1 and 2, hence <1, 2>. With two inputs the output
    // count is not tested, because the table pairs stereo input with stereo output only.
    int const in_channels = AAX_StemChannelCount(c.input), out_channels = AAX_StemChannelCount(c.output);
    if (in_channels == 1 && out_channels == 1) register_procedures<1, 1>(component, properties);
    if (in_channels == 1 && out_channels == 2) register_procedures<1, 2>(component, properties);
    if (in_channels == 2) register_procedures<2, 2>(component, properties);
  }
  properties->AddProperty(AAX_eProperty_Option301, 1);
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  // The result is held back while the names and the version are set, which happens even when
  // describing the effect failed; the host still gets the error.
  AAX_Result const result = describe_effect(collection);
  collection->SetManufacturerName("Quellwave");
  collection->AddPackageName("Halvane");
  collection->SetPackageVersion(1);
  return result;
}
