// The SDK stand-in on its own: ids, delegates, the parameter manager, packets and the effect-parameters base.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kits/aax/aax.h"

namespace {

// The expected words are the characters' ASCII codes read from left to right: Q is 0x51 and lands
// in the top byte. A trailing space counts as a character too, so "All " ends in 0x20.
TEST(AaxTypes, FourCharacterIdsPutTheFirstCharacterHigh) {
  EXPECT_EQ(AAX_FourCC("QlWv"), 0x516C5776u);
  EXPECT_EQ(AAX_FourCC("All "), 0x416C6C20u);
  EXPECT_EQ(AAX_StemChannelCount(AAX_eStemFormat_Mono), 1);
  EXPECT_EQ(AAX_StemChannelCount(AAX_eStemFormat_Stereo), 2);
}

TEST(AaxParameter, DelegatesMapAndShowValues) {
  AAX_CParameter<bool> toggle("t", "Toggle", true, AAX_CBinaryTaperDelegate<bool>(),
                              AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
  toggle.SetNumberOfSteps(2);
  AAX_CString text;
  EXPECT_DOUBLE_EQ(toggle.GetNormalizedDefaultValue(), 1.0);
  // The text comes from the value passed in, not from the parameter's own: toggle stands at true,
  // yet 0.2 reads "Off".
  ASSERT_TRUE(toggle.GetNormalizedValueString(0.2, &text));
  EXPECT_STREQ(text.Get(), "Off");
  ASSERT_TRUE(toggle.GetNormalizedValueString(0.7, &text));
  EXPECT_STREQ(text.Get(), "On");

  AAX_CParameter<float> level("l", "Level", 0.25f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                              AAX_CNumberDisplayDelegate<float, 2u, 0u>(), true);
  EXPECT_DOUBLE_EQ(level.GetNormalizedValue(), 0.25);
  level.UpdateNormalizedValue(0.5);
  ASSERT_TRUE(level.GetValueString(&text));
  EXPECT_STREQ(text.Get(), "0.50");
  float parsed = 0;
  EXPECT_TRUE(AAX_CNumberDisplayDelegate<float>().StringToValue("0.75", &parsed));
  EXPECT_FLOAT_EQ(parsed, 0.75f);
  // Text that is no number is reported through the return value, so a caller must check that
  // before using the output.
  EXPECT_FALSE(AAX_CNumberDisplayDelegate<float>().StringToValue("loud", &parsed));
  // Real values are kept in range.
  AAX_CLinearTaperDelegate<float> taper(-20.0f, 20.0f);
  // Without the limit, 1.5 would map to -20 + 1.5 * 40 = 40. The way back is (0 + 20) / 40 = 0.5.
  EXPECT_FLOAT_EQ(taper.NormalizedToReal(1.5), 20.0f);
  EXPECT_DOUBLE_EQ(taper.RealToNormalized(0.0f), 0.5);
}

TEST(AaxParameterManager, RefusesRepeatedIdentifiersAndFindsTheEmptyOne) {
  AAX_CParameterManager m;
  auto make = [](char const* id) {
    return new AAX_CParameter<float>(id, id, 0.0f, AAX_CLinearTaperDelegate<float>(),
                                     AAX_CNumberDisplayDelegate<float>(), true);
  };
  // An empty string is a full identifier here, not a missing one: the effect base names its master
  // bypass that way, so adding and finding it must work.
  EXPECT_EQ(m.AddParameter(make("")), AAX_SUCCESS);
  EXPECT_EQ(m.AddParameter(make("a")), AAX_SUCCESS);
  EXPECT_EQ(m.AddParameter(make("a")), AAX_ERROR_DUPLICATE);
  EXPECT_EQ(m.AddParameter(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(m.NumParameters(), 2);
  EXPECT_EQ(m.GetParameterIndex(""), 0);
  EXPECT_EQ(m.GetParameterIndex("a"), 1);
  EXPECT_EQ(m.GetParameterByID("b"), nullptr);
  // Removal closes the gap, so "a" moves from index 1 to 0. An index must not be kept across a
  // removal; the identifier can be.
  m.RemoveParameterByID("");
  EXPECT_EQ(m.GetParameterIndex("a"), 0);
}

// Stands in for the host's packet side. It copies each payload's bytes, so a test can read them
// after the call has returned.
struct recording_controller : AAX_IController {
  std::vector<std::pair<AAX_CFieldIndex, std::vector<unsigned char>>> posts;
  AAX_Result PostPacket(AAX_CFieldIndex field, void const* payload, uint32_t size) override {
    auto const* p = static_cast<unsigned char const*>(payload);
    posts.emplace_back(field, std::vector<unsigned char>(p, p + size));
    return AAX_SUCCESS;
  }
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
    *rate = 48000.0f;
    return AAX_SUCCESS;
  }
};

// Stands in for the host's automation side. A request is only written down and never answered with
// an update, so the test itself decides when the host's reply comes. Requests and reports of
// applied values go to separate lists, to tell asking from changing.
struct recording_automation : AAX_IAutomationDelegate {
  std::vector<std::pair<std::string, double>> requests, current;
  AAX_Result PostSetValueRequest(AAX_CParamID id, double v) override {
    requests.emplace_back(id, v);
    return AAX_SUCCESS;
  }
  AAX_Result PostCurrentValue(AAX_CParamID id, double v) override {
    current.emplace_back(id, v);
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }
};

// A small effect: a bypass with the single-value generator, a gain whose handler writes a scaled value, and
// a parameter whose handler writes nothing.
struct small_effect : AAX_CEffectParameters {
  // Counts handler runs, since a packet without a payload leaves no trace in the controller's
  // posts.
  int silent_calls = 0;
  AAX_Result EffectInit() override {
    AAX_CString bypass;
    GetMasterBypassParameter(&bypass);
    mParameterManager.AddParameter(new AAX_CParameter<bool>(bypass.Get(), "Master Bypass", false,
                                                            AAX_CBinaryTaperDelegate<bool>(),
                                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
    // The lookup needs the parameter to be registered already, so this has to follow AddParameter.
    mParameterManager.GetParameterByID(bypass.Get())->SetNumberOfSteps(2);
    mPacketDispatcher.RegisterPacket(bypass.Get(), 0);
    mParameterManager.AddParameter(new AAX_CParameter<float>("gain", "Gain", 0.5f, AAX_CLinearTaperDelegate<float>(),
                                                             AAX_CNumberDisplayDelegate<float>(), true));
    // The handler object is local and gone when EffectInit returns, while dispatch calls it later;
    // registration therefore has to keep its own copy.
    AAX_CPacketHandler<small_effect> gain(this, &small_effect::gain_packet);
    mPacketDispatcher.RegisterPacket("gain", 3, &gain);
    mParameterManager.AddParameter(new AAX_CParameter<float>("quiet", "Quiet", 0.0f,
                                                             AAX_CLinearTaperDelegate<float>(),
                                                             AAX_CNumberDisplayDelegate<float>(), true));
    AAX_CPacketHandler<small_effect> quiet(this, &small_effect::silent_packet);
    mPacketDispatcher.RegisterPacket("quiet", 40, &quiet);
    return AAX_SUCCESS;
  }
  // Doubles the normalized value, so the payload differs from what the parameter holds: the
  // default 0.5 goes out as 1.0.
  AAX_Result gain_packet(AAX_CParamID id, AAX_CPacket& packet) {
    double v = 0;
    GetParameterNormalizedValue(id, &v);
    *packet.GetPtr<float>() = static_cast<float>(2.0 * v);
    return AAX_SUCCESS;
  }
  // Succeeds without ever asking the packet for its data pointer. That alone keeps field 40 from
  // being posted, not an error code.
  AAX_Result silent_packet(AAX_CPacket&) {
    ++silent_calls;
    return AAX_SUCCESS;
  }
};

TEST(AaxEffectParameters, SetGoesThroughTheHostAndUpdateMarksPacketsDirty) {
  recording_controller controller;
  recording_automation automation;
  small_effect effect;
  // Initialize runs EffectInit, so parameters and packets exist only from here on.
  ASSERT_EQ(effect.Initialize(&controller, nullptr, &automation), AAX_SUCCESS);
  // Starts as "x" so that the empty result below proves the call wrote to it.
  AAX_CString bypass("x");
  effect.GetMasterBypassParameter(&bypass);
  EXPECT_STREQ(bypass.Get(), "");

  // First dispatch posts every packet that has a payload: bypass as int32 0, gain as float 1.0.
  effect.GenerateCoefficients();
  ASSERT_EQ(controller.posts.size(), 2u);
  EXPECT_EQ(controller.posts[0].first, 0);
  EXPECT_EQ(controller.posts[0].second, std::vector<unsigned char>(4, 0));
  float gain_payload = 0;
  std::memcpy(&gain_payload, controller.posts[1].second.data(), 4);
  EXPECT_FLOAT_EQ(gain_payload, 1.0f);
  EXPECT_EQ(effect.silent_calls, 1);

  // The plug-in's own change only asks the host; the value waits for the host's update.
  controller.posts.clear();
  EXPECT_EQ(effect.SetParameterNormalizedValue("gain", 0.25), AAX_SUCCESS);
  ASSERT_EQ(automation.requests.size(), 1u);
  double v = 0;
  effect.GetParameterNormalizedValue("gain", &v);
  EXPECT_DOUBLE_EQ(v, 0.5);
  effect.GenerateCoefficients();
  EXPECT_TRUE(controller.posts.empty());

  // Here the test plays the host's answer to the request. Only now does the value change, get
  // reported as current and mark the gain packet dirty; bypass stays clean, so one post follows.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("gain", 0.25, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
  effect.GetParameterNormalizedValue("gain", &v);
  EXPECT_DOUBLE_EQ(v, 0.25);
  ASSERT_EQ(automation.current.size(), 1u);
  EXPECT_EQ(automation.current[0].first, "gain");
  effect.GenerateCoefficients();
  ASSERT_EQ(controller.posts.size(), 1u);
  EXPECT_EQ(controller.posts[0].first, 3);

  EXPECT_EQ(effect.UpdateParameterNormalizedValue("nothing", 1.0, AAX_eUpdateSource_Unspecified),
            AAX_ERROR_INVALID_PARAMETER_ID);
  int32_t count = 0;
  effect.GetNumberOfChunks(&count);
  AAX_CTypeID chunk = 0;
  effect.GetChunkIDFromIndex(0, &chunk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(chunk, AAX_FourCC("elck"));
}

TEST(AaxPacketHandler, WithoutAnObjectReportsAMissingObject) {
  // A member function cannot be called on a null object, so the handler has to check before the
  // call and return an error.
  AAX_CPacketHandler<small_effect> none(nullptr, &small_effect::silent_packet);
  AAX_CPacket packet("x", 1);
  EXPECT_EQ(none.CallHandler("x", packet), AAX_ERROR_NULL_OBJECT);
}

struct fake_context {
  float** in;
  int32_t* frames;
};
// A running sum of frames, not a number of calls, and nothing resets it.
int process_calls = 0;
// The end pointer is untyped and lies one past the last context; the loop compares addresses only.
void fake_process(fake_context* const begin[], void const* end) {
  for (fake_context* const* c = begin; c != end; ++c) process_calls += *(*c)->frames;
}
// The offset of 10 shows that the action got through unchanged: removal has the value 1 and gives
// 11. A null context would give -1.
int32_t fake_init(fake_context const* ctx, AAX_EComponentInstanceInitAction action) {
  return ctx ? 10 + action : -1;
}
struct fake_direct : AAX_CEffectDirectData {
  static fake_direct* Create() { return new fake_direct; }
};

TEST(AaxDescription, ProceduresAndFactoriesKeepTheirTypes) {
  AAX_CAlgorithmProcs procs = AAX_MakeAlgorithmProcs(&fake_process, &fake_init);
  EXPECT_EQ(procs.context_size, sizeof(fake_context));
  int32_t frames = 7;
  fake_context a{nullptr, &frames}, b{nullptr, &frames};
  // The procedures are called through untyped pointers, as a host would that does not know the
  // context type. Two contexts share one frame count of 7, so the sum is 14.
  void* run[2] = {&a, &b};
  procs.Process(run, run + 2);
  EXPECT_EQ(process_calls, 14);
  EXPECT_EQ(procs.Init(&a, AAX_eComponentInstanceInitAction_RemovingInstance), 11);

  // The kind is derived from the factory's return type, which is why Create returns its own class
  // and not the interface.
  AAX_CProcPtr factory(&fake_direct::Create);
  ASSERT_EQ(factory.object_kind, AAX_CProcPtr::kind::direct_data);
  // The raw pointer has lost its type, so it may only go back through the maker matching its kind;
  // hence the ASSERT before it. The caller owns the result.
  AAX_IEffectDirectData* made = factory.make_direct_data(factory.raw);
  EXPECT_NE(dynamic_cast<fake_direct*>(made), nullptr);
  delete made;
}

}  // namespace
