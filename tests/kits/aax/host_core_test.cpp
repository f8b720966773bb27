// The host core driving a tiny plug-in: description, instance life cycle, packets, echoes, timers, chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kits/aax/host_core/parameter_list.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "tests/kits/aax/fake_plugin.h"

namespace {

using aax_host::describe;
using aax_host::instance_options;
using aax_host::plugin_instance;

TEST(HostCoreDescription, RecordsWhatThePlugInDeclares) {
  auto d = describe(&fake_plugin::describe);
  ASSERT_EQ(d.result, AAX_SUCCESS);
  EXPECT_TRUE(d.collection->check().empty());
  ASSERT_EQ(d.collection->effects().size(), 1u);
  auto const& e = d.collection->effects()[0];
  EXPECT_EQ(e.effect_id, "com.example.fake");
  EXPECT_EQ(e.category, AAX_ePlugInCategory_Reverb);
  EXPECT_EQ(e.meters.size(), 2u);
  EXPECT_NE(e.factory(AAX_eProcPtrID_Create_EffectDirectData), nullptr);
  // The reused descriptor: the third component lists all three procedures, fields once each.
  ASSERT_EQ(e.components.size(), 3u);
  EXPECT_EQ(e.components[2].procedures.size(), 3u);
  EXPECT_EQ(e.components[2].fields.size(), 9u);
  // A property added after registration belongs to the procedure.
  EXPECT_EQ(e.components[0].procedures[0].property(AAX_eProperty_Option301), 1);
  EXPECT_EQ(d.collection->manufacturer(), "Example");
}

AAX_Result no_effect(AAX_ICollection* c) {
  c->SetManufacturerName("x");
  return AAX_SUCCESS;
}
AAX_Result no_parameters_factory(AAX_ICollection* c) {
  AAX_IEffectDescriptor* e = c->NewDescriptor();
  e->AddName("x");
  AAX_IComponentDescriptor* d = e->NewComponentDescriptor();
  d->AddAudioIn(1);
  d->AddAudioOut(2);
  d->AddAudioBufferLength(3);
  d->AddDataInPort(0, 4, AAX_eDataInPortType_Buffered);
  d->AddDataInPort(0, 8, AAX_eDataInPortType_Buffered);  // conflicting
  e->AddComponent(d);
  return c->AddEffect("x", e);
}
struct small_context {
  void* f[2];
};
void small_process(small_context* const[], void const*) {}
AAX_Result context_too_small(AAX_ICollection* c) {
  fake_plugin::describe(c);
  AAX_IEffectDescriptor* e = c->NewDescriptor();
  e->AddName("y");
  AAX_IComponentDescriptor* d = e->NewComponentDescriptor();
  d->AddAudioIn(1);
  d->AddAudioOut(2);
  d->AddAudioBufferLength(5);
  AAX_IPropertyMap* p = d->NewPropertyMap();
  p->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono);
  p->AddProperty(AAX_eProperty_OutputStemFormat, 3);
  d->AddProcessProc_Native<small_context>(&small_process, p, nullptr);
  e->AddComponent(d);
  return c->AddEffect("y", e);
}

TEST(HostCoreDescription, CheckNamesWhatAHostCannotUse) {
  struct entry {
    AAX_Result (*describe)(AAX_ICollection*);
    std::vector<std::string> expected;  // substrings, one per problem
  };
  entry const cases[] = {
      {&no_effect, {"no effect described"}},
      {&no_parameters_factory, {"no effect-parameters factory", "field 0 declared twice", "no processing procedure"}},
      {&context_too_small,
       {"no effect-parameters factory", "known input and output stem", "one pointer per declared field"}},
  };
  for (entry const& c : cases) {
    auto problems = describe(c.describe).collection->check();
    ASSERT_EQ(problems.size(), c.expected.size()) << (problems.empty() ? "" : problems[0]);
    for (std::size_t i = 0; i < problems.size(); ++i)
      EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << problems[i];
  }
}

// The parameters as the tools list them, without an instance: the plug-in's own texts for their values.
TEST(HostCoreDescription, ParameterListGivesThePlugInsTexts) {
  auto d = describe(&fake_plugin::describe);
  aax_host::parameter_list list(d.collection->effects()[0]);
  ASSERT_EQ(list.parameters().size(), 2u);
  EXPECT_TRUE(list.has_bypass());
  int const gain = list.parameters()[0].id == "gain" ? 0 : 1;
  EXPECT_EQ(list.value_text(gain, 0.5), "0.50");
  EXPECT_EQ(list.value_text(1 - gain, 1.0), "on");
  EXPECT_EQ(list.value_text(2, 0.5), "") << "no such parameter";
}

class HostCoreInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_plugin::log().clear();
    fake_plugin::gui_heard().clear();
    description = describe(&fake_plugin::describe);
  }
  std::unique_ptr<plugin_instance> make(AAX_EStemFormat in, AAX_EStemFormat out, bool timer = false) {
    instance_options o;
    o.input_stem = in;
    o.output_stem = out;
    o.sample_rate = 44100.0f;
    o.start_timer = timer;
    o.timer_period_ms = 1;
    return std::make_unique<plugin_instance>(description.collection->effects()[0], o);
  }
  aax_host::description_result description;
};

TEST_F(HostCoreInstance, CreatesInOrderAndTearsDownBackwards) {
  make(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo).reset();
  std::vector<std::string> const expected = {"params create", "EffectInit",   "direct init",   "gui init",
                                             "init add",      "gui uninit",   "init remove",   "direct uninit",
                                             "params uninit", "params delete"};
  EXPECT_EQ(fake_plugin::log(), expected);
}

TEST_F(HostCoreInstance, RefusesStemsWithoutAProcedure) {
  EXPECT_THROW(make(AAX_eStemFormat_Stereo, AAX_eStemFormat_Mono), std::runtime_error);
}

TEST_F(HostCoreInstance, ParametersPacketsAndMetersReachTheAlgorithm) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
  ASSERT_EQ(inst->parameters().size(), 2u);
  EXPECT_TRUE(inst->has_bypass());
  EXPECT_EQ(inst->bypass_id(), "");
  EXPECT_EQ(inst->parameters()[1].name, "1: Gain");
  EXPECT_EQ(inst->parameters()[0].steps, 2);
  EXPECT_EQ(inst->latency(), 64);

  std::vector<float> in = {0.5f, -1.0f, 0.25f}, l(3), r(3);
  float const* ins[] = {in.data()};
  float* outs[] = {l.data(), r.data()};
  inst->process(ins, outs, 3);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
  EXPECT_FLOAT_EQ(inst->last_meter(0), 1.0f);

  // The change is posted with the host call; the next block hears it without a timer round.
  ASSERT_EQ(inst->set_parameter("gain", 0.5), AAX_SUCCESS);
  inst->process(ins, outs, 3);
  EXPECT_FLOAT_EQ(r[1], -0.5f);
  EXPECT_FLOAT_EQ(inst->last_meter(1), 0.5f);
  EXPECT_FLOAT_EQ(inst->take_meter_peak(0), 1.0f);
  EXPECT_FLOAT_EQ(inst->take_meter_peak(0), 0.0f);

  // The engine's scale comes only through the direct-data timer.
  inst->tick();
  inst->process(ins, outs, 3);
  EXPECT_FLOAT_EQ(r[1], -0.25f);

  // Bypassed: a plain copy, also in place; zero frames touch nothing.
  ASSERT_EQ(inst->set_parameter(inst->bypass_id(), 1.0), AAX_SUCCESS);
  std::vector<float> buffer = in;
  float* io[] = {buffer.data(), r.data()};
  inst->process(io, io, 3);
  EXPECT_EQ(buffer, in);
  inst->process(io, io, 0);
  EXPECT_EQ(buffer, in);
  EXPECT_EQ(inst->set_parameter("nothing", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(HostCoreInstance, EditorChangesAreEchoedAndTheGuiHearsTheNewValue) {
  auto inst = make(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  fake_plugin::log().clear();
  inst->with_parameters([](AAX_IEffectParameters& p) { return p.SetParameterNormalizedValue("gain", 0.75); });
  EXPECT_EQ(fake_plugin::log(), std::vector<std::string>{"update gain"});
  ASSERT_EQ(fake_plugin::gui_heard().size(), 1u);
  EXPECT_EQ(fake_plugin::gui_heard()[0], std::make_pair(std::string("gain"), 0.75));
  // A host change is heard by the GUI too.
  inst->set_parameter("gain", 0.5);
  ASSERT_EQ(fake_plugin::gui_heard().size(), 2u);
  EXPECT_DOUBLE_EQ(fake_plugin::gui_heard()[1].second, 0.5);
}

TEST_F(HostCoreInstance, AudioThreadChangesWaitForTheTimer) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  int const gain = inst->parameter_index("gain");
  inst->post_from_audio(gain, 0.25f);
  EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 1.0);
  inst->tick();
  EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.25);
}

TEST_F(HostCoreInstance, ChunksRoundTripAndShortChunksAreCut) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  inst->set_parameter("gain", 0.25);
  std::vector<unsigned char> const saved = inst->save_chunk();
  ASSERT_EQ(saved.size(), AAX_ChunkHeaderBytes + sizeof(float));
  EXPECT_TRUE(inst->chunk_matches(saved));
  inst->set_parameter("gain", 0.5);
  EXPECT_FALSE(inst->chunk_matches(saved));
  EXPECT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.25);

  // A header that claims more data than there is: the plug-in sees only what is there.
  std::vector<unsigned char> lying = saved;
  lying.resize(AAX_ChunkHeaderBytes + 2);
  EXPECT_EQ(inst->restore_chunk(lying), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(inst->restore_chunk({1, 2, 3}), AAX_ERROR_INVALID_ARGUMENT);
}

// What the host did not set reaches the own-change listener, once; what it set, or an editor set, does not. A
// listener set later hears at once of what changed before; a value the host shows already is no change.
TEST_F(HostCoreInstance, OnlyThePlugInsOwnChangesReachTheOwnChangeListener) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  inst->set_parameter("gain", 0.25);
  std::vector<unsigned char> const saved = inst->save_chunk();
  inst->set_parameter("gain", 0.5);
  ASSERT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);  // the plug-in sets its gain itself

  std::vector<std::pair<std::string, double>> own;
  inst->set_own_change_listener([&](std::string const& id, double v) { own.emplace_back(id, v); });
  EXPECT_EQ(own, (std::vector<std::pair<std::string, double>>{{"gain", 0.25}}));
  inst->set_parameter("gain", 0.75);
  inst->post_from_audio(inst->parameter_index("gain"), 0.125f);
  inst->tick();
  inst->with_parameters([](AAX_IEffectParameters& p) { return p.SetParameterNormalizedValue("gain", 0.5); });
  EXPECT_EQ(own.size(), 1u) << "host and editor changes are the host's own";

  inst->set_host_view(inst->parameter_index("gain"), 0.25);
  ASSERT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);
  EXPECT_EQ(own.size(), 1u) << "the host shows 0.25 already";
  inst->set_parameter("gain", 0.5);
  ASSERT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);
  EXPECT_EQ(own.size(), 2u);
  inst->set_own_change_listener(nullptr);
}

// The mailbox posts and parameter changes the fake plug-in was handed, in order.
std::vector<std::string> applied() {
  std::vector<std::string> out;
  for (std::string const& e : fake_plugin::log())
    if (e.rfind("custom ", 0) == 0 || e.rfind("update ", 0) == 0) out.push_back(e);
  return out;
}
std::string custom(float v) { return "custom " + std::to_string(v); }

// A save holds what the audio thread queued before it, without waiting for a timer round, in the order it was
// queued. A post takes the place of the mailbox's newest one until a change of the program parameter follows it
// (here the gain): a post after a program change never moves before it. A post larger than its block is refused;
// so is a post the rounds have no room for yet, and then nothing of it is queued.
TEST_F(HostCoreInstance, SaveHoldsWhatTheAudioThreadQueuedInItsOrder) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  int const mailbox = inst->add_mailbox(fake_plugin::scale_block, sizeof(float));
  int const gain = inst->parameter_index("gain"), bypass = 1 - gain;
  inst->set_program_parameter(gain);
  auto post = [&](float v) { return inst->post_to_mailbox(mailbox, &v, sizeof v); };
  ASSERT_TRUE(post(0.5f));
  inst->post_from_audio(bypass, 1.0f);
  ASSERT_TRUE(post(0.625f)) << "replaces 0.5: only a program change keeps a post";
  inst->post_from_audio(gain, 0.25f);
  ASSERT_TRUE(post(0.75f));
  ASSERT_TRUE(post(0.875f)) << "replaces 0.75";
  float const too_big[2] = {0.125f, 0.125f};
  EXPECT_FALSE(inst->post_to_mailbox(mailbox, too_big, sizeof too_big));
  fake_plugin::log().clear();
  std::vector<unsigned char> const saved = inst->save_chunk();
  ASSERT_EQ(saved.size(), AAX_ChunkHeaderBytes + sizeof(float));
  float saved_gain = 0;
  std::memcpy(&saved_gain, saved.data() + AAX_ChunkHeaderBytes, sizeof saved_gain);
  EXPECT_EQ(saved_gain, 0.25f);
  inst->tick();
  std::string const update_bypass = "update " + inst->parameters()[std::size_t(bypass)].id;
  EXPECT_EQ(applied(), (std::vector<std::string>{custom(0.625f), update_bypass, "update gain", custom(0.875f)}))
      << "each once, by the save, in the order posted";

  // What waits behind each program change fills the mailbox.
  fake_plugin::log().clear();
  int accepted = 0;
  for (; accepted < 100000 && post(0.5f); ++accepted) inst->post_from_audio(gain, 0.5f);
  ASSERT_LT(accepted, 100000) << "a mailbox the rounds do not empty fills up";
  inst->tick();
  EXPECT_EQ(applied().size(), std::size_t(2 * accepted)) << "a refused post left nothing behind";
  EXPECT_TRUE(post(0.75f)) << "room again after a round";
}

// A full queue refuses no parameter change: the changes it has no room for wait one per parameter, a newer one
// replacing the older, and are applied after everything queued before them, in the order of their newest posts.
// Until a round has taken them, a mailbox post waits (it may not pass them); a restore drops them as it drops the
// queue.
TEST_F(HostCoreInstance, FullQueueMergesChangesAndTheLastValueWins) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  int const mailbox = inst->add_mailbox(fake_plugin::scale_block, sizeof(float));
  int const gain = inst->parameter_index("gain"), bypass = 1 - gain;
  std::string const update_gain = "update gain", update_bypass = "update " + inst->parameters()[std::size_t(bypass)].id;
  float const scale = 0.5f;
  std::vector<unsigned char> const saved = inst->save_chunk();

  for (bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "a restore after them" : "a round after them");
    fake_plugin::log().clear();
    int queued = 0;
    // Fills the queue (it holds one post less than its size), then the gain goes on moving beside it.
    for (; queued < 4095; ++queued) inst->post_from_audio(bypass, float(queued % 2));
    for (float v : {0.125f, 0.25f, 0.375f}) inst->post_from_audio(gain, v);
    inst->post_from_audio(bypass, 1.0f);
    inst->post_from_audio(gain, 0.75f);
    EXPECT_FALSE(inst->post_to_mailbox(mailbox, &scale, sizeof scale)) << "no file passes the waiting changes";
    if (restored) {
      ASSERT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);
      EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 1.0) << "the restored state has the last word";
      std::vector<std::string> const got = applied();
      EXPECT_EQ(got, std::vector<std::string>{update_gain}) << "the restore's own change alone";
    } else {
      inst->tick();
      std::vector<std::string> const got = applied();
      ASSERT_EQ(got.size(), 4097u);
      EXPECT_EQ(std::count(got.begin(), got.begin() + 4095, update_bypass), 4095) << "the queue first, in full";
      EXPECT_EQ(std::vector<std::string>(got.begin() + 4095, got.end()),
                (std::vector<std::string>{update_bypass, update_gain}))
          << "each waiting parameter once, in the order of its last change";
      EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.75);
      EXPECT_DOUBLE_EQ(inst->parameter_value(inst->parameters()[std::size_t(bypass)].id), 1.0);
    }
    // Taken, they hold nothing up: the queue and the mailbox take posts again, and a round applies them.
    fake_plugin::log().clear();
    inst->post_from_audio(gain, 0.5f);
    ASSERT_TRUE(inst->post_to_mailbox(mailbox, &scale, sizeof scale));
    inst->tick();
    EXPECT_EQ(applied(), (std::vector<std::string>{update_gain, custom(scale)}));
    EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.5);
  }
}

// The restored state has the last word over what the audio thread queued before it: the queue is dropped, and
// the file a post stands for is never handed over. A refused chunk changes nothing, and the queue is applied.
// The round listener runs in every timer round, on the main side.
TEST_F(HostCoreInstance, RestoreHasTheLastWordAndRoundsAreHeard) {
  auto inst = make(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  int const mailbox = inst->add_mailbox(fake_plugin::scale_block, sizeof(float));
  inst->set_parameter("gain", 0.25);
  std::vector<unsigned char> const saved = inst->save_chunk();
  float const scale = 0.5f;
  fake_plugin::log().clear();
  inst->post_from_audio(inst->parameter_index("gain"), 0.75f);
  ASSERT_TRUE(inst->post_to_mailbox(mailbox, &scale, sizeof scale));
  ASSERT_EQ(inst->restore_chunk(saved), AAX_SUCCESS);
  int rounds = 0;
  inst->set_round_listener([&](AAX_IEffectParameters& p) {
    double v = 0;
    p.GetParameterNormalizedValue("gain", &v);
    EXPECT_DOUBLE_EQ(v, 0.25);
    ++rounds;
  });
  inst->tick();
  inst->tick();
  EXPECT_EQ(rounds, 2);
  EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.25);
  EXPECT_EQ(applied(), std::vector<std::string>{"update gain"}) << "the restore's own change alone";
  inst->set_round_listener(nullptr);

  std::vector<unsigned char> refused = saved;
  refused.resize(AAX_ChunkHeaderBytes + 2);
  reinterpret_cast<AAX_SPlugInChunk*>(refused.data())->fSize = 2;
  fake_plugin::log().clear();
  inst->post_from_audio(inst->parameter_index("gain"), 0.75f);
  ASSERT_TRUE(inst->post_to_mailbox(mailbox, &scale, sizeof scale));
  EXPECT_NE(inst->restore_chunk(refused), AAX_SUCCESS);
  EXPECT_EQ(applied(), (std::vector<std::string>{"update gain", custom(scale)}));
  EXPECT_DOUBLE_EQ(inst->parameter_value("gain"), 0.75);
}

// Audio, host automation and both timers at once (run under ThreadSanitizer). The audio thread's mailbox posts,
// replacing each other beside the rounds that claim them, arrive in the order posted, the last one included; the
// bypass it moves in bursts longer than the queue ends at its last value.
TEST_F(HostCoreInstance, TimerThreadRunsBesideAudioAndAutomation) {
  int const rounds_before = fake_plugin::timer_rounds().load();
  auto inst = make(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true);
  int const mailbox = inst->add_mailbox(fake_plugin::scale_block, sizeof(float));
  inst->set_program_parameter(inst->parameter_index("gain"));
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    for (int i = 0; !stop.load(); ++i) {
      inst->set_parameter("gain", (i % 100) / 100.0);
      inst->with_parameters([&](AAX_IEffectParameters& p) { return p.SetParameterNormalizedValue("gain", 0.5); });
      std::this_thread::yield();
    }
  });
  std::vector<float> l(64, 0.5f), r(64, 0.5f);
  float* io[] = {l.data(), r.data()};
  int const gain = inst->parameter_index("gain"), bypass = 1 - gain;
  float last_posted = 0.0f, last_bypass = 0.0f;
  for (int block = 0; block < 20000; ++block) {
    inst->process(io, io, 64);
    if (block % 7 == 0) inst->post_from_audio(gain, 0.5f);
    float const scale = float(block + 1) / 32768.0f;
    if (inst->post_to_mailbox(mailbox, &scale, sizeof scale)) last_posted = scale;
    // Now and then a burst longer than the queue (the mailbox then waits for a round).
    int const burst = block % 100 == 0 ? 5000 : 4;
    for (int k = 0; k < burst; ++k) inst->post_from_audio(bypass, last_bypass = float((block / 3 + k) % 2));
    std::fill(l.begin(), l.end(), 0.5f);
    std::fill(r.begin(), r.end(), 0.5f);
  }
  // Wait (without a time limit on the result) until the timer thread has driven the engine.
  while (fake_plugin::timer_rounds().load() < rounds_before + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  automation.join();
  inst->tick();
  EXPECT_EQ(inst->parameter_value(inst->parameters()[std::size_t(bypass)].id), last_bypass);
  inst.reset();
  EXPECT_EQ(fake_plugin::log().back(), "params delete");
  std::vector<std::string> posts;
  for (std::string const& e : applied())
    if (e.rfind("custom ", 0) == 0) posts.push_back(e);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back(), custom(last_posted));
  std::vector<float> values;
  for (std::string const& p : posts) values.push_back(std::stof(p.substr(7)));
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()) &&
              std::adjacent_find(values.begin(), values.end()) == values.end())
      << "each post once, in the order posted";
}

TEST(HostCorePortBuffer, PostsAreNeverTorn) {
  aax_host::port_buffer port(4096);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<unsigned char> data(4096);
    for (int i = 1; i <= 20000; ++i) {
      std::fill(data.begin(), data.end(), static_cast<unsigned char>(i));
      port.write(data.data());
    }
    done = true;
  });
  int last = 0;
  bool torn = false;
  while (!done.load()) {
    unsigned char const* f = port.front();
    for (int k = 1; k < 4096; ++k) torn |= f[k] != f[0];
    last = f[0];
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(port.front()[0], static_cast<unsigned char>(20000));
  (void)last;
}

}  // namespace
