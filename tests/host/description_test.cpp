// The description as a host records it: one effect in three configurations with their codes, procedures,
// fields, meters and factories, and a latency property that follows the "Latency" and "SRNorm" settings.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/recorded_description.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace {

using aax_host::field_kind;

aax_host::description_result describe_halvane() { return aax_host::describe(&GetEffectDescriptions); }

TEST(Description, OneEffectInThreeConfigurations) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  auto const d = describe_halvane();
  ASSERT_EQ(d.result, AAX_SUCCESS);
  EXPECT_TRUE(d.collection->check().empty());
  EXPECT_EQ(d.collection->manufacturer(), "Quellwave");
  EXPECT_EQ(d.collection->package_names(), std::vector<std::string>{"Halvane"});
  EXPECT_EQ(d.collection->package_version(), 1u);
  ASSERT_EQ(d.collection->effects().size(), 1u);
  aax_host::effect_description const& e = d.collection->effects()[0];
  EXPECT_EQ(e.effect_id, kEffectID_RodaZavo);
  EXPECT_EQ(e.names, std::vector<std::string>{"Halvane"});
  EXPECT_EQ(e.category, AAX_ePlugInCategory_Reverb);
  ASSERT_NE(e.factory(AAX_eProcPtrID_Create_EffectParameters), nullptr);
  ASSERT_NE(e.factory(AAX_eProcPtrID_Create_EffectGUI), nullptr);
  ASSERT_NE(e.factory(AAX_eProcPtrID_Create_EffectDirectData), nullptr);
  EXPECT_EQ(e.factory(AAX_eProcPtrID_Create_EffectGUI)->object_kind, AAX_CProcPtr::kind::gui);

  ASSERT_EQ(e.meters.size(), 2u);
  EXPECT_EQ(e.meters[0].id, AAX_FourCC("mtrI"));
  EXPECT_EQ(e.meters[0].name, "Input");
  EXPECT_EQ(e.meters[0].properties.at(AAX_eProperty_Meter_Type), 0);
  EXPECT_EQ(e.meters[1].id, AAX_FourCC("mtrO"));
  EXPECT_EQ(e.meters[1].name, "Output");
  EXPECT_EQ(e.meters[1].properties.at(AAX_eProperty_Meter_Type), 1);
  EXPECT_EQ(e.meters[1].properties.at(AAX_eProperty_Meter_Orientation), 0);

  // The one descriptor is added after each pass and never cleared: the last snapshot holds all three procedures.
  ASSERT_EQ(e.components.size(), 3u);
  aax_host::component_description const& c = e.components.back();
  struct expected {
    AAX_CPropertyValue in, out;
    AAX_CTypeID native, audiosuite;
  };
  expected const configurations[3] = {
      {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_FourCC("HL11"), AAX_FourCC("HAS1")},
      {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_FourCC("HL1x"), AAX_FourCC("HAS2")},
      {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, AAX_FourCC("VI1d"), AAX_FourCC("HAS3")},
  };
  ASSERT_EQ(c.procedures.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    aax_host::process_procedure const& p = c.procedures[k];
    EXPECT_EQ(p.property(AAX_eProperty_InputStemFormat), configurations[k].in) << k;
    EXPECT_EQ(p.property(AAX_eProperty_OutputStemFormat), configurations[k].out) << k;
    EXPECT_EQ(p.property(AAX_eProperty_PlugInID_Native), static_cast<AAX_CPropertyValue>(configurations[k].native));
    EXPECT_EQ(p.property(AAX_eProperty_PlugInID_AudioSuite),
              static_cast<AAX_CPropertyValue>(configurations[k].audiosuite));
    EXPECT_EQ(p.property(AAX_eProperty_ManufacturerID), static_cast<AAX_CPropertyValue>(AAX_FourCC("QlWv")));
    EXPECT_EQ(p.property(AAX_eProperty_ProductID), static_cast<AAX_CPropertyValue>(AAX_FourCC("VI1d")));
    EXPECT_EQ(p.property(AAX_eProperty_Option60), 1);
    EXPECT_EQ(p.property(AAX_eProperty_Option301), 1);
    EXPECT_EQ(p.procs.context_size, sizeof(SRodaZavo_Alg_Context));
  }
  // Fields: audio 1/2, length 3, meters 4, rate 5, bypass 0, tempo 6, MIDI 8, bank 10, private 11, flags 12-29.
  EXPECT_EQ(c.context_slots(), 30u);
  std::set<AAX_CFieldIndex> ports;
  for (aax_host::field_declaration const& f : c.fields) {
    if (f.kind != field_kind::data_in_port) continue;
    ports.insert(f.index);
    uint32_t const size = f.index == 0 ? 4 : f.index == 6 ? 8 : f.index == 10 ? 142656 : 1;
    EXPECT_EQ(f.size, size) << f.index;
  }
  EXPECT_EQ(ports.size(), 21u);
  ASSERT_NE(c.field(field_kind::private_data), nullptr);
  EXPECT_EQ(c.field(field_kind::private_data)->index, 11);
  EXPECT_EQ(c.field(field_kind::private_data)->size, 8u);
  ASSERT_NE(c.field(field_kind::midi_node), nullptr);
  EXPECT_EQ(c.field(field_kind::midi_node)->name, "Halvane Transport");
  ASSERT_NE(c.field(field_kind::meters), nullptr);
  EXPECT_EQ(c.field(field_kind::meters)->meter_ids, (std::vector<AAX_CTypeID>{AAX_FourCC("mtrI"), AAX_FourCC("mtrO")}));
}

// The latency property is declared only for settings of at most 8192 samples, taken as unsigned, in host frames
// at the rate described for: twice the setting in half-rate mode ("SRNorm" 2) from 88000 Hz up, the setting at
// lower rates, without half rate and when described for any rate (0).
TEST(Description, LatencyPropertyFollowsTheSettings) {
  struct latency_case {
    std::optional<int> setting;  // none: the settings file lacks it
    std::optional<int> declared;
    int sr_norm = 0;
    float rate = 0.0f;
  };
  for (latency_case l : {latency_case{1024, 1024}, latency_case{8192, 8192}, latency_case{8193, std::nullopt},
                         latency_case{0, 0}, latency_case{-1, std::nullopt}, latency_case{std::nullopt, std::nullopt},
                         latency_case{1024, 2048, 2, 96000.0f}, latency_case{8192, 16384, 2, 192000.0f},
                         latency_case{1024, 2048, 2, 88000.0f}, latency_case{1024, 1024, 2, 87999.9f},
                         latency_case{1024, 1024, 2, 48000.0f}, latency_case{1024, 1024, 2},
                         latency_case{1024, 1024, 0, 96000.0f}, latency_case{0, 0, 2, 96000.0f},
                         latency_case{8193, std::nullopt, 2, 96000.0f}}) {
    SCOPED_TRACE("Latency " + std::to_string(l.setting.value_or(-99999)) + ", SRNorm " + std::to_string(l.sr_norm) +
                 " at " + std::to_string(l.rate) + " Hz");
    testing_support::temp_preferences preferences;
    if (l.setting) {
      CheckPrefs();
      set_data_in_registry_int("Latency", *l.setting);
      set_data_in_registry_int("SRNorm", l.sr_norm);
    } else {
      preferences.empty_store();
    }
    auto const d = aax_host::describe(&GetEffectDescriptions, l.rate);
    ASSERT_EQ(d.result, AAX_SUCCESS);
    for (aax_host::process_procedure const& p : d.collection->effects()[0].components.back().procedures) {
      bool const has = p.properties.count(AAX_eProperty_LatencyContribution) > 0;
      EXPECT_EQ(has, l.declared.has_value());
      if (has && l.declared) {
        EXPECT_EQ(p.properties.at(AAX_eProperty_LatencyContribution), *l.declared);
      }
    }
  }
}

// A collection that gives out no descriptor: the error, with maker and package still set.
TEST(Description, MissingDescriptorStillNamesTheMaker) {
  struct empty_collection : aax_host::recorded_collection {
    AAX_IEffectDescriptor* NewDescriptor() override { return nullptr; }
  } collection;
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.manufacturer(), "Quellwave");
  EXPECT_EQ(collection.package_version(), 1u);
}

}  // namespace
