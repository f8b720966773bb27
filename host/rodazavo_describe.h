// The plug-in's description: one effect, "Halvane", in three stem configurations, with its meters, transport
// node, type codes, latency (in host frames, at the rate the host describes it for) and the three object
// factories. GetEffectDescriptions (declared by the SDK) is the entry point; the GUI factory is supplied by the
// editor when it is linked in.
#pragma once

#include "kits/aax/aax.h"

constexpr char const* kEffectID_RodaZavo = "com.quellwave.halvane";
constexpr AAX_CTypeID cRodaZavo_MeterID[2] = {AAX_FourCC("mtrI"), AAX_FourCC("mtrO")};

// Declares the context fields and registers the procedures of one stem configuration, with the latency of an
// instance at `host_rate` (0: at any rate that runs undivided).
void DescribeAlgorithmComponent(AAX_IComponentDescriptor* component, AAX_EStemFormat input, AAX_EStemFormat output,
                                AAX_CSampleRate host_rate, bool unused = false);

// The rate divider (rate_divider_for) of an engine made at `host_rate` with the settings as they stand; a "SRNorm"
// that cannot be read selects no half rate, as in the engine.
int rate_divider_at(AAX_CSampleRate host_rate);

// The editor's factory; without one the host gets no GUI object.
using effect_gui_factory = AAX_IEffectGUI* (*)();
void set_effect_gui_factory(effect_gui_factory factory);
