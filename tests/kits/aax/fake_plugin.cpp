/*
 * Registers a small gain effect with an AAX collection, in mono, mono-to-stereo and stereo, and
 * records many of the calls it receives. A gain change reaches process() by two paths: as a packet
 * on field 6, and as a scale that the timer callback pulls from the parameters and stores in the
 * engine held in field 7. init() creates and deletes that engine; while there is none, process()
 * copies input to output and the timer does nothing. The log, the round counter and the list of
 * GUI updates are process-wide, so instances share them and entries outlive the instance that made
 * them.
 */
#include "tests/kits/aax/fake_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace fake_plugin {

namespace {
// Held only while note() appends. log() returns its vector without taking it, so read or clear the
// entries when no other thread can be noting.
std::mutex log_mutex;
}

std::vector<std::string>& log() {
  static std::vector<std::string> entries;
  return entries;
}
void note(std::string what) {
  std::lock_guard<std::mutex> lock(log_mutex);
  log().push_back(std::move(what));
}
// Counts rounds that found an engine, summed over all instances; engine::timer_calls counts them
// for one engine.
std::atomic<int>& timer_rounds() {
  static std::atomic<int> rounds{0};
  return rounds;
}
// Has no lock, unlike the log, so reading must not overlap a ParameterUpdated call.
std::vector<std::pair<std::string, double>>& gui_heard() {
  static std::vector<std::pair<std::string, double>> heard;
  return heard;
}

class parameters : public AAX_CEffectParameters {
 public:
  static parameters* Create() {
    note("params create");
    return new parameters;
  }
  ~parameters() override { note("params delete"); }

  AAX_Result EffectInit() override {
    note("EffectInit");
    AAX_CString bypass;
    GetMasterBypassParameter(&bypass);
    // The parameter manager takes ownership in AddParameter, so nothing here deletes the
    // parameters.
    auto* b = new AAX_CParameter<bool>(bypass.Get(), "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                       AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    b->SetNumberOfSteps(2);
    b->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(b);
    // Ports 0 and 6 must match the data-in ports declared in describe_component() and the fields
    // that process() reads.
    mPacketDispatcher.RegisterPacket(bypass.Get(), 0);
    mParameterManager.AddParameter(new AAX_CParameter<float>("gain", "1: Gain", 1.0f, AAX_CLinearTaperDelegate<float>(),
                                                             AAX_CNumberDisplayDelegate<float, 2u, 0u>(), true));
    mPacketDispatcher.RegisterPacket("gain", 6);
    return AAX_SUCCESS;
  }
  AAX_Result Uninitialize() override {
    note("params uninit");
    return AAX_CEffectParameters::Uninitialize();
  }
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override {
    note(std::string("update ") + id);
    AAX_Result const r = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    // The normalized value becomes the scale as well, so gain acts twice: with 0.5 in both the
    // packet and the engine, process() multiplies by 0.25. Until the next timer round the engine
    // still holds the old scale.
    if (std::string(id) == "gain") target_scale_ = static_cast<float>(value);
    return r;
  }
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override {
    // The field holds the only pointer to the engine. Clearing it would leave init() nothing to
    // delete and turn process() into a plain copy.
    if (field == 7) return AAX_SUCCESS;  // the engine pointer survives resets
    return AAX_CEffectParameters::ResetFieldData(field, data, size);
  }
  AAX_Result GetCustomData(AAX_CTypeID block, uint32_t size, void* data, uint32_t* written) const override {
    // An unknown block or a wrong size also reports success but leaves written untouched, so
    // callers must zero it first and check it afterwards.
    if (block != scale_block || size != sizeof(float)) return AAX_SUCCESS;
    float const scale = target_scale_.load();
    std::memcpy(data, &scale, sizeof(float));
    *written = sizeof(float);
    return AAX_SUCCESS;
  }
  // Changes the scale but not the gain parameter, so the change is not part of a saved chunk: with
  // gain 1.0 and a custom scale of 0.5, GetChunk still stores 1.0.
  AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) override {
    if (block != scale_block || size != sizeof(float)) return AAX_SUCCESS;
    float scale = 0;
    std::memcpy(&scale, data, sizeof scale);
    // to_string prints six decimals, so 0.5 is logged as "custom 0.500000".
    note("custom " + std::to_string(scale));
    target_scale_ = scale;
    return AAX_SUCCESS;
  }
  AAX_Result GetChunkSize(AAX_CTypeID, uint32_t* size) const override {
    *size = sizeof(float);
    return AAX_SUCCESS;
  }
  // Writes sizeof(float) bytes without checking the room, so the caller must size the buffer by
  // GetChunkSize first.
  AAX_Result GetChunk(AAX_CTypeID, AAX_SPlugInChunk* chunk) const override {
    double v = 0;
    GetParameterNormalizedValue("gain", &v);
    float const f = static_cast<float>(v);
    chunk->fSize = sizeof f;
    std::memcpy(chunk->fData, &f, sizeof f);
    return AAX_SUCCESS;
  }
  AAX_Result SetChunk(AAX_CTypeID, AAX_SPlugInChunk const* chunk) override {
    // The cast keeps the comparison signed: a size of -1 is refused, whereas against an unsigned
    // sizeof it would count as huge and pass. Longer chunks are accepted and their extra bytes
    // ignored.
    if (chunk->fSize < int32_t(sizeof(float))) return AAX_ERROR_INVALID_ARGUMENT;
    float f = 0;
    std::memcpy(&f, chunk->fData, sizeof f);
    // Going through the update method makes the engine's scale follow a restored chunk too.
    return UpdateParameterNormalizedValue("gain", f, AAX_eUpdateSource_Chunk);
  }
  AAX_Result CompareActiveChunk(AAX_SPlugInChunk const* chunk, AAX_CBoolean* equal) const override {
    float f = 0;
    std::memcpy(&f, chunk->fData, sizeof f);
    double v = 0;
    // Narrowed to float as GetChunk does; a double 0.1 compared directly with its stored float
    // would differ.
    GetParameterNormalizedValue("gain", &v);
    *equal = chunk->fSize == sizeof f && f == static_cast<float>(v);
    return AAX_SUCCESS;
  }

 private:
  std::atomic<float> target_scale_{1.0f};  // what the timer hands to the engine (read on the timer thread)
};

class direct_data : public AAX_CEffectDirectData {
 public:
  static direct_data* Create() { return new direct_data; }
  AAX_Result Initialize(AAX_IController* c, AAX_IEffectParameters* p) override {
    note("direct init");
    return AAX_CEffectDirectData::Initialize(c, p);
  }
  AAX_Result Uninitialize() override {
    note("direct uninit");
    return AAX_CEffectDirectData::Uninitialize();
  }

 protected:
  AAX_Result TimerWakeup_PrivateDataAccess(AAX_IPrivateDataAccess* access) override {
    engine* e = nullptr;
    // Copies the pointer out of the private field, not the engine, so the stores below reach the
    // object process() reads. It is null until init() has added the instance.
    AAX_Result const r = access->ReadPortDirect(7, 0, sizeof e, &e);
    if (r != AAX_SUCCESS) return r;
    if (!e) return AAX_SUCCESS;
    float scale = 0;
    uint32_t written = 0;
    EffectParameters()->GetCustomData(scale_block, sizeof scale, &scale, &written);
    // Stored on every round, changed or not, so a new engine gets the current scale on its first
    // one.
    if (written == sizeof scale) e->scale.store(scale);
    e->timer_calls.fetch_add(1);
    timer_rounds().fetch_add(1);
    return AAX_SUCCESS;
  }
};

class gui : public AAX_CEffectGUI {
 public:
  static gui* Create() { return new gui; }
  AAX_Result Initialize(AAX_IController* c, AAX_IEffectParameters* p) override {
    note("gui init");
    return AAX_CEffectGUI::Initialize(c, p);
  }
  AAX_Result Uninitialize() override {
    note("gui uninit");
    return AAX_CEffectGUI::Uninitialize();
  }
  AAX_Result ParameterUpdated(AAX_CParamID id) override {
    // Lies outside the normalized range, so a recorded -1 means the lookup gave no value.
    double v = -1;
    GetEffectParameters()->GetParameterNormalizedValue(id, &v);
    gui_heard().emplace_back(id, v);
    return AAX_SUCCESS;
  }
};

template <int In, int Out>
void process(context* const begin[], void const* end) {
  // The end pointer is one past the last context pointer; when it equals begin, nothing is
  // processed.
  for (context* const* it = begin; it != end; ++it) {
    context const& c = **it;
    int const n = *c.frames;
    engine* e = *c.private_engine;
    bool const through = !e || *c.bypass > 0;
    float const g = through ? 1.0f : *c.gain * e->scale.load(std::memory_order_relaxed);
    for (int ch = 0; ch < Out; ++ch) {
      // With mono input, both outputs read channel 0.
      float const* in = c.in[In == 1 ? 0 : ch];
      for (int i = 0; i < n; ++i) c.out[ch][i] = in[i] * g;
    }
    for (int i = 0; i < n; ++i) {
      // Meters keep the larger value and are never lowered here: 0.3 followed by samples -0.5 and
      // 0.2 gives 0.5. Only the first channel is metered.
      c.meters[0] = std::max(c.meters[0], std::abs(c.in[0][i]));
      c.meters[1] = std::max(c.meters[1], std::abs(c.out[0][i]));
    }
  }
}

template <int In, int Out>
int32_t init(context const* c, AAX_EComponentInstanceInitAction action) {
  if (action == AAX_eComponentInstanceInitAction_AddingNewInstance) {
    note("init add");
    *c->private_engine = new engine;
  } else if (action == AAX_eComponentInstanceInitAction_RemovingInstance) {
    note("init remove");
    // No process call or timer round may still be using the engine at this point.
    delete *c->private_engine;
    *c->private_engine = nullptr;
  }
  return 0;
}

// The order matches the meters array in process(): input first, then output.
constexpr AAX_CTypeID meter_ids[2] = {AAX_FourCC("mtrI"), AAX_FourCC("mtrO")};

template <int In, int Out>
void describe_component(AAX_IComponentDescriptor* d, AAX_EStemFormat in, AAX_EStemFormat out) {
  d->AddAudioIn(1);
  d->AddAudioOut(2);
  d->AddAudioBufferLength(3);
  d->AddMeters(4, meter_ids, 2);
  d->AddDataInPort(0, 4, AAX_eDataInPortType_Buffered);
  d->AddDataInPort(6, 4, AAX_eDataInPortType_Buffered);
  d->AddSampleRate(5);
  // Reserves room for the pointer alone; the engine itself lives on the heap.
  d->AddPrivateData(7, sizeof(void*), 0);
  AAX_IPropertyMap* p = d->NewPropertyMap();
  p->AddProperty(AAX_eProperty_InputStemFormat, in);
  p->AddProperty(AAX_eProperty_OutputStemFormat, out);
  p->AddProperty(AAX_eProperty_LatencyContribution, 64);
  d->AddProcessProc_Native(&process<In, Out>, p, &init<In, Out>);
  p->AddProperty(AAX_eProperty_Option301, 1);
}

AAX_Result describe(AAX_ICollection* collection) {
  AAX_IEffectDescriptor* e = collection->NewDescriptor();
  AAX_IComponentDescriptor* d = e->NewComponentDescriptor();
  e->AddName("Fake");
  e->AddCategory(AAX_ePlugInCategory_Reverb);
  d->AddMIDINode(8, AAX_eMIDINodeType_Transport, "Fake Transport", 1);
  // One descriptor for all configurations, not cleared between them.
  describe_component<1, 1>(d, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  e->AddComponent(d);
  describe_component<1, 2>(d, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
  e->AddComponent(d);
  describe_component<2, 2>(d, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  e->AddComponent(d);
  e->AddProcPtr(&parameters::Create, AAX_eProcPtrID_Create_EffectParameters);
  e->AddProcPtr(&gui::Create, AAX_eProcPtrID_Create_EffectGUI);
  e->AddProcPtr(&direct_data::Create, AAX_eProcPtrID_Create_EffectDirectData);
  for (int m = 0; m < 2; ++m) {
    AAX_IPropertyMap* p = e->NewPropertyMap();
    // The index doubles as the meter type, 0 for input and 1 for output, in step with meter_ids.
    p->AddProperty(AAX_eProperty_Meter_Type, m);
    e->AddMeterDescription(meter_ids[m], m ? "Output" : "Input", p);
  }
  AAX_Result const r = collection->AddEffect("com.example.fake", e);
  collection->SetManufacturerName("Example");
  collection->AddPackageName("Fake");
  collection->SetPackageVersion(1);
  return r;
}

}  // namespace fake_plugin
