#include "kits/aax/host_core/plugin_instance.h"

#include "kits/aax/host_core/parameter_list.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace aax_host {

// The host's side of the plug-in's interfaces, one set per instance.
class plugin_instance::host_services : public AAX_IController,
                                       public AAX_ITransport,
                                       public AAX_IAutomationDelegate,
                                       public AAX_IPrivateDataAccess,
                                       public AAX_IViewContainer {
 public:
  explicit host_services(plugin_instance& owner) : owner_(owner) {}

  AAX_Result PostPacket(AAX_CFieldIndex field, void const* payload, uint32_t size) override {
    if (!payload) return AAX_ERROR_NULL_OBJECT;
    for (auto& [index, port] : owner_.ports_) {
      if (index != field) continue;
      if (size != port->size()) return AAX_ERROR_INVALID_ARGUMENT;
      std::lock_guard<std::mutex> lock(owner_.post_mutex_);
      port->write(payload);
      return AAX_SUCCESS;
    }
    return AAX_ERROR_INVALID_FIELD_INDEX;
  }
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
    if (!rate) return AAX_ERROR_NULL_OBJECT;
    *rate = owner_.options_.sample_rate;
    return AAX_SUCCESS;
  }
  AAX_Result GetAudioChangesTaken(uint64_t* count) const override {
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = owner_.posts_taken_.load(std::memory_order_acquire);
    return AAX_SUCCESS;
  }

  AAX_Result GetTimersHurried(AAX_CBoolean* hurried) const override {
    if (!hurried) return AAX_ERROR_NULL_OBJECT;
    *hurried = owner_.timers_hurried_.load(std::memory_order_acquire) ? 1 : 0;
    return AAX_SUCCESS;
  }

  AAX_Result GetCurrentTempo(double* bpm) const override {
    if (!bpm) return AAX_ERROR_NULL_OBJECT;
    *bpm = owner_.tempo_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
  }

  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override {
    std::lock_guard<std::mutex> lock(owner_.request_mutex_);
    owner_.set_requests_.emplace_back(id ? id : "", normalized);
    return AAX_SUCCESS;
  }
  AAX_Result PostCurrentValue(AAX_CParamID id, double) override {
    std::lock_guard<std::mutex> lock(owner_.request_mutex_);
    owner_.changed_ids_.emplace_back(id ? id : "");
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }

  AAX_Result ReadPortDirect(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* out) override {
    unsigned char* block = private_block(field, offset, size);
    if (!block || !out) return block ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_FIELD_INDEX;
    std::memcpy(out, block + offset, size);
    return AAX_SUCCESS;
  }
  AAX_Result WritePortDirect(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void const* in) override {
    unsigned char* block = private_block(field, offset, size);
    if (!block || !in) return block ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_FIELD_INDEX;
    std::memcpy(block + offset, in, size);
    return AAX_SUCCESS;
  }

  // The host takes no gesture itself (the controls run their own handling), but it marks the parameter as
  // touched from the button press to its release, the way a host shows and records a gesture.
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t) override {
    if (id) owner_.touch(id, true);
    return AAX_ERROR_UNIMPLEMENTED;
  }
  AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
  AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t) override {
    if (id) owner_.touch(id, false);
    return AAX_ERROR_UNIMPLEMENTED;
  }

 private:
  // The private block of the field when [offset, offset + size) lies inside it.
  unsigned char* private_block(AAX_CFieldIndex field, uint32_t offset, uint32_t size) {
    for (std::size_t i = 0; i < owner_.private_blocks_.size(); ++i) {
      if (owner_.private_blocks_[i].first != field) continue;
      uint64_t const end = uint64_t(offset) + size;
      return end <= owner_.private_sizes_[i] ? owner_.private_blocks_[i].second.get() : nullptr;
    }
    return nullptr;
  }

  plugin_instance& owner_;
};

plugin_instance::plugin_instance(effect_description const& effect, instance_options const& options)
    : options_(options), meter_peaks_(nullptr) {
  component_description const* component = nullptr;
  for (component_description const& c : effect.components) {
    for (process_procedure const& p : c.procedures) {
      if (p.property(AAX_eProperty_InputStemFormat) == options.input_stem &&
          p.property(AAX_eProperty_OutputStemFormat) == options.output_stem) {
        component = &c;
        procedure_ = &p;
        break;
      }
    }
    if (procedure_) break;
  }
  if (!procedure_) throw std::runtime_error("the effect has no processing procedure for these stem formats");
  in_count_ = AAX_StemChannelCount(options.input_stem);
  out_count_ = AAX_StemChannelCount(options.output_stem);
  if (in_count_ < 1 || in_count_ > 2 || out_count_ < 1 || out_count_ > 2)
    throw std::runtime_error("only mono and stereo stems are served");
  AAX_CPropertyValue const latency = procedure_->property(AAX_eProperty_LatencyContribution, 0);
  latency_ = latency > 0 ? latency : 0;
  rate_ = options.sample_rate;

  services_ = std::make_unique<host_services>(*this);
  try {
    lay_out_context(*component);
    create_objects(effect);
    read_parameters();
    int32_t const r = procedure_->procs.Init(context_.data(), AAX_eComponentInstanceInitAction_AddingNewInstance);
    instance_added_ = true;
    if (r != 0) throw std::runtime_error("the algorithm's init procedure failed (" + std::to_string(r) + ")");
    {
      std::lock_guard<std::mutex> lock(main_mutex_);
      answer_requests();
    }
    if (options.start_timer) timer_ = std::thread([this] { timer_loop(); });
  } catch (...) {
    teardown();
    throw;
  }
}

plugin_instance::~plugin_instance() { teardown(); }

void plugin_instance::lay_out_context(component_description const& component) {
  std::size_t const slots = procedure_->procs.context_size / sizeof(void*);
  if (slots < component.context_slots()) throw std::runtime_error("the context record is smaller than its fields");
  context_.assign(slots, nullptr);
  for (field_declaration const& f : component.fields) {
    void*& slot = context_[std::size_t(f.index)];
    switch (f.kind) {
      case field_kind::audio_in: slot = in_channels_; break;
      case field_kind::audio_out: slot = out_channels_; break;
      case field_kind::buffer_length: slot = &frames_; break;
      case field_kind::sample_rate: slot = &rate_; break;
      case field_kind::meters:
        meter_taps_.assign(f.meter_ids.size(), 0.0f);
        meter_peaks_ = std::make_unique<std::atomic<float>[]>(f.meter_ids.size());
        slot = meter_taps_.data();
        break;
      case field_kind::data_in_port: {
        auto port = std::make_unique<port_buffer>(f.size);
        slot = port->front();
        ports_.emplace_back(f.index, std::move(port));
        break;
      }
      case field_kind::private_data: {
        // Zeroed and 16-byte aligned by new[] of the padded size.
        auto block = std::make_unique<unsigned char[]>((f.size + 15) & ~uint32_t(15));
        slot = block.get();
        private_blocks_.emplace_back(f.index, std::move(block));
        private_sizes_.push_back(f.size);
        break;
      }
      case field_kind::midi_node: slot = midi_node_; break;
    }
  }
}

void plugin_instance::create_objects(effect_description const& effect) {
  AAX_CProcPtr const* make = effect.factory(AAX_eProcPtrID_Create_EffectParameters);
  if (!make || !make->make_parameters) throw std::runtime_error("the effect registered no effect-parameters factory");
  parameters_object_.reset(make->make_parameters(make->raw));
  if (!parameters_object_) throw std::runtime_error("the effect-parameters factory made no object");

  // Fields start from what the plug-in resets them to.
  for (auto& [index, port] : ports_)
    for (uint32_t b = 0; b < 3; ++b) parameters_object_->ResetFieldData(index, port->buffer(b), port->size());
  for (std::size_t i = 0; i < private_blocks_.size(); ++i)
    parameters_object_->ResetFieldData(private_blocks_[i].first, private_blocks_[i].second.get(), private_sizes_[i]);

  {
    std::lock_guard<std::mutex> lock(main_mutex_);
    AAX_Result const r = parameters_object_->Initialize(services_.get(), options_.with_transport ? services_.get() : nullptr,
                                                        services_.get());
    if (r != AAX_SUCCESS) throw std::runtime_error("the effect parameters failed to initialise (" + std::to_string(r) + ")");
  }
  if (AAX_CProcPtr const* d = effect.factory(AAX_eProcPtrID_Create_EffectDirectData); d && d->make_direct_data) {
    direct_data_.reset(d->make_direct_data(d->raw));
    if (!direct_data_) throw std::runtime_error("the direct-data factory made no object");
    direct_data_->Initialize(services_.get(), parameters_object_.get());
  }
  if (AAX_CProcPtr const* g = effect.factory(AAX_eProcPtrID_Create_EffectGUI); g && g->make_gui) {
    // A GUI factory that makes nothing leaves the instance without an editor, as in a host without displays.
    gui_.reset(g->make_gui(g->raw));
    if (gui_) gui_->Initialize(services_.get(), parameters_object_.get());
  }
}

void plugin_instance::read_parameters() {
  read_registered_parameters(*parameters_object_, parameters_, bypass_id_, has_bypass_);
  host_view_.assign(parameters_.size(), 0.0);
  spilled_ = std::make_unique<std::atomic<uint64_t>[]>(spill_places * parameters_.size());
  spill_taken_.resize(spill_places * parameters_.size());  // a round takes each word at most once
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    parameters_object_->GetParameterNormalizedValue(parameters_[i].id.c_str(), &host_view_[i]);
}

int plugin_instance::parameter_index(std::string_view id) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].id == id) return int(i);
  return -1;
}

void plugin_instance::answer_requests() {
  // Echoes may raise further requests; a plug-in that keeps asking is cut off after a few rounds.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::pair<std::string, double>> requests;
    std::vector<std::string> changed;
    {
      std::lock_guard<std::mutex> lock(request_mutex_);
      requests.swap(set_requests_);
    }
    for (auto const& [id, value] : requests) {
      parameters_object_->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Unspecified);
      note_host_value(parameter_index(id));
      if (edit_listener_) edit_listener_(id, value);
    }
    {
      std::lock_guard<std::mutex> lock(request_mutex_);
      changed.swap(changed_ids_);
    }
    if (gui_)
      for (std::string const& id : changed) gui_->ParameterUpdated(id.c_str());
    if (requests.empty() && changed.empty()) break;
  }
  report_own_changes();
  parameters_object_->GenerateCoefficients();
}

void plugin_instance::note_host_value(int position) {
  if (position < 0 || std::size_t(position) >= parameters_.size()) return;
  parameters_object_->GetParameterNormalizedValue(parameters_[std::size_t(position)].id.c_str(),
                                                  &host_view_[std::size_t(position)]);
}

void plugin_instance::report_own_changes() {
  if (!own_change_listener_) return;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    double value = host_view_[i];
    parameters_object_->GetParameterNormalizedValue(parameters_[i].id.c_str(), &value);
    // As a host's control ports hold them: a difference below float resolution is none.
    if (static_cast<float>(value) == static_cast<float>(host_view_[i])) continue;
    host_view_[i] = value;
    own_change_listener_(parameters_[i].id, value);
  }
}

AAX_Result plugin_instance::set_parameter(std::string_view id, double normalized) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  std::string const key(id);
  AAX_Result const r = parameters_object_->UpdateParameterNormalizedValue(key.c_str(), normalized, AAX_eUpdateSource_Parameter);
  note_host_value(parameter_index(id));
  answer_requests();
  return r;
}

double plugin_instance::parameter_value(std::string_view id) const {
  std::lock_guard<std::mutex> lock(main_mutex_);
  std::string const key(id);
  double v = 0.0;
  parameters_object_->GetParameterNormalizedValue(key.c_str(), &v);
  return v;
}

std::vector<unsigned char> plugin_instance::save_chunk(std::function<bool()> const& post_waiting) {
  std::lock_guard<std::mutex> round(tick_mutex_);
  std::lock_guard<std::mutex> lock(main_mutex_);
  apply_audio_changes();
  for (bool again = post_waiting != nullptr; again;) {
    again = post_waiting();
    apply_audio_changes();
  }
  answer_requests();
  AAX_CTypeID id = 0;
  uint32_t size = 0;
  if (parameters_object_->GetChunkIDFromIndex(0, &id) != AAX_SUCCESS ||
      parameters_object_->GetChunkSize(id, &size) != AAX_SUCCESS || size > uint32_t(INT32_MAX))
    return {};
  std::vector<unsigned char> bytes(AAX_ChunkBytes(size), 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
  chunk->fChunkID = id;
  chunk->fSize = int32_t(size);
  if (parameters_object_->GetChunk(id, chunk) != AAX_SUCCESS) return {};
  // The plug-in writes the size it filled; the host keeps no more than it gave.
  if (chunk->fSize < 0 || uint32_t(chunk->fSize) > size) chunk->fSize = int32_t(size);
  bytes.resize(AAX_ChunkHeaderBytes + uint32_t(chunk->fSize));
  return bytes;
}

AAX_Result plugin_instance::restore_chunk(std::vector<unsigned char> const& bytes) {
  if (bytes.size() < AAX_ChunkHeaderBytes) return AAX_ERROR_INVALID_ARGUMENT;
  // A chunk whose size field claims more than the bytes at hand is cut to what is there.
  std::vector<unsigned char> copy(bytes);
  copy.resize(std::max(copy.size(), AAX_ChunkBytes(0)));
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(copy.data());
  uint64_t const available = bytes.size() - AAX_ChunkHeaderBytes;
  if (chunk->fSize < 0 || uint64_t(chunk->fSize) > available) chunk->fSize = int32_t(std::min<uint64_t>(available, INT32_MAX));
  std::lock_guard<std::mutex> round(tick_mutex_);
  AAX_Result r = AAX_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(main_mutex_);
    // Taken, the restored state replaces what was queued before it (a file is not loaded for nothing); refused,
    // it changed nothing, and what was queued is applied as it would have been.
    r = parameters_object_->SetChunk(chunk->fChunkID, chunk);
    apply_audio_changes(r == AAX_SUCCESS);
    answer_requests();
  }
  // The restored state reaches the algorithm before the next audio call: nothing the restore dropped plays on.
  if (r == AAX_SUCCESS) {
    timers_hurried_.store(true, std::memory_order_release);
    run_direct_data();
    timers_hurried_.store(hurried_now(), std::memory_order_release);
  }
  return r;
}

bool plugin_instance::chunk_matches(std::vector<unsigned char> const& bytes) {
  if (bytes.size() < AAX_ChunkHeaderBytes) return false;
  std::vector<unsigned char> copy(bytes);
  copy.resize(std::max(copy.size(), AAX_ChunkBytes(0)));
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(copy.data());
  uint64_t const available = bytes.size() - AAX_ChunkHeaderBytes;
  if (chunk->fSize < 0 || uint64_t(chunk->fSize) > available) chunk->fSize = int32_t(std::min<uint64_t>(available, INT32_MAX));
  std::lock_guard<std::mutex> lock(main_mutex_);
  AAX_CBoolean equal = 0;
  parameters_object_->CompareActiveChunk(chunk, &equal);
  return equal != 0;
}

AAX_Result plugin_instance::notify(AAX_CTypeID type, void const* data, uint32_t size) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  AAX_Result const r = parameters_object_->NotificationReceived(type, data, size);
  answer_requests();
  return r;
}

bool plugin_instance::set_editor_window(void* window) {
  if (!gui_) return false;
  std::lock_guard<std::mutex> lock(main_mutex_);
  gui_->SetViewContainer(window ? services_.get() : nullptr);
  gui_->SetWindow(window);
  if (!window) release_touches();  // a view closed mid-gesture never sends the release
  answer_requests();
  return true;
}

void plugin_instance::set_edit_listener(std::function<void(std::string const&, double)> listener) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  edit_listener_ = std::move(listener);
}

void plugin_instance::set_own_change_listener(std::function<void(std::string const&, double)> listener) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  own_change_listener_ = std::move(listener);
  report_own_changes();
}

void plugin_instance::set_host_view(int position, double normalized) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  if (position >= 0 && std::size_t(position) < host_view_.size()) host_view_[std::size_t(position)] = normalized;
}

void plugin_instance::set_round_listener(std::function<void(AAX_IEffectParameters&)> listener) {
  std::lock_guard<std::mutex> round(tick_mutex_);
  std::lock_guard<std::mutex> lock(main_mutex_);
  round_listener_ = std::move(listener);
}

void plugin_instance::set_gesture_listener(std::function<void(std::string const&, bool)> listener) {
  std::lock_guard<std::mutex> lock(main_mutex_);
  gesture_listener_ = std::move(listener);
}

void plugin_instance::touch(std::string const& id, bool touched) {
  auto const at = std::find(touched_.begin(), touched_.end(), id);
  if (touched == (at != touched_.end())) return;  // a second press or a stray release changes nothing
  if (touched)
    touched_.push_back(id);
  else
    touched_.erase(at);
  if (gesture_listener_) gesture_listener_(id, touched);
}

void plugin_instance::release_touches() {
  while (!touched_.empty()) touch(std::string(touched_.back()), false);
}

// The queue keeps every post in its order; when it is full, a change waits in its parameter's place instead, and so
// does every change after it until a round has taken them all (nothing queued behind a spilled change could
// otherwise overtake it). A post's number is published after the post, so a round that reads the number finds
// the post in the queue or in its place.
void plugin_instance::post_from_audio(int parameter, float normalized) {
  uint64_t const post = posts_queued_.load(std::memory_order_relaxed) + 1;
  // What was chosen before a program change stays in the program it was chosen for.
  if (parameter == program_parameter_) {
    for (auto const& box : mailboxes_) {
      mailbox& m = *box;
      uint64_t open = m.open.load(std::memory_order_acquire);
      if (!open) continue;
      m.closed[uint32_t(open >> 32) % mailbox_depth].store(uint32_t(open) - 1, std::memory_order_relaxed);
      m.open.compare_exchange_strong(open, 0, std::memory_order_release, std::memory_order_relaxed);  // or claimed
    }
  }
  if (spilling_until_ && spill_swept_.load(std::memory_order_acquire) >= spilling_until_) {
    spilling_until_ = 0;
    spill_place_first_ = 0;  // every place is swept
    spill_place_edited_ = false;
  }
  uint32_t const head = audio_head_.load(std::memory_order_relaxed);
  uint32_t const next = (head + 1) % audio_queue_size;
  if (!spilling_until_ && next != audio_tail_.load(std::memory_order_acquire)) {
    audio_queue_[head] = {parameter, normalized, 0};
    audio_head_.store(next, std::memory_order_release);
  } else if (parameter >= 0 && std::size_t(parameter) < parameters_.size()) {
    spill(parameter, normalized, post);
  }
  posts_queued_.store(post, std::memory_order_release);
}

// A program change after other changes opens the next place, once a round has swept what it last held; without a
// free place it stays in the one in use. Its word carries the place's first post number, however often a newer
// program change replaced it, so that the rounds apply it before every other change of its place: what follows it
// lands in the program chosen, and the places before it in theirs.
void plugin_instance::spill(int parameter, float normalized, uint64_t post) {
  bool const program = parameter == program_parameter_;
  if (program && spill_place_edited_) {
    uint32_t const next = (spill_place_ + 1) % spill_places;
    if (spill_place_newest_[next] <= spill_swept_.load(std::memory_order_acquire)) {
      spill_place_ = next;
      spill_place_first_ = 0;
      spill_place_edited_ = false;
    }
  }
  if (!spill_place_first_) spill_place_first_ = post;
  if (!program) spill_place_edited_ = true;
  uint64_t const number = program ? spill_place_first_ : post;
  uint32_t bits = 0;
  std::memcpy(&bits, &normalized, sizeof bits);
  std::size_t const word = std::size_t(spill_place_) * parameters_.size() + std::size_t(parameter);
  spilled_[word].store(spill_mark | (number & spill_post_mask) << 32 | bits, std::memory_order_release);
  spill_place_newest_[spill_place_] = post;
  spilling_until_ = post;
  spill_posted_.store(post, std::memory_order_release);
}

int plugin_instance::add_mailbox(AAX_CTypeID block, uint32_t size) {
  std::lock_guard<std::mutex> round(tick_mutex_);  // the timer thread walks the mailboxes
  auto m = std::make_unique<mailbox>();
  m->block = block;
  m->size = size;
  m->posts = std::make_unique<unsigned char[]>(std::size_t(mailbox_depth) * std::max<uint32_t>(size, 1));
  mailboxes_.push_back(std::move(m));
  return int(mailboxes_.size()) - 1;
}

void plugin_instance::set_program_parameter(int parameter) {
  std::lock_guard<std::mutex> round(tick_mutex_);  // the timer thread's rounds order the spilled changes by it
  program_parameter_ = parameter;
}

// The post is written into a free slot first. It then takes the open post's place, or, when there is none or a
// round has just claimed it, becomes the open post and its mark goes into the queue: a round that meets the mark
// finds the post written. Both the queue and a slot have room before anything is written, and only this thread
// fills them, so a post never fails halfway.
bool plugin_instance::post_to_mailbox(int index, void const* data, uint32_t size) {
  if (index < 0 || std::size_t(index) >= mailboxes_.size()) return false;
  mailbox& m = *mailboxes_[std::size_t(index)];
  if (size > m.size) return false;
  if (spilling_until_ && spill_swept_.load(std::memory_order_acquire) >= spilling_until_) spilling_until_ = 0;
  if (spilling_until_) return false;  // parameter changes before it wait beside the queue
  uint32_t const head = audio_head_.load(std::memory_order_relaxed);
  uint32_t const next = (head + 1) % audio_queue_size;
  if (next == audio_tail_.load(std::memory_order_acquire)) return false;
  uint32_t slot = 0;
  while (slot < mailbox_depth && m.used[slot].load(std::memory_order_acquire)) ++slot;
  if (slot == mailbox_depth) return false;
  unsigned char* post = m.posts.get() + std::size_t(slot) * m.size;
  std::memset(post, 0, m.size);
  if (size > 0) std::memcpy(post, data, size);
  m.used[slot].store(true, std::memory_order_relaxed);

  uint64_t open = m.open.load(std::memory_order_acquire);
  if (open && m.open.compare_exchange_strong(open, open_post(uint32_t(open >> 32), slot), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
    m.used[uint32_t(open) - 1].store(false, std::memory_order_relaxed);  // replaced before any round read it
    return true;
  }
  m.open.store(open_post(m.posted, slot), std::memory_order_release);
  audio_queue_[head] = {mailbox_mark - index, 0.0f, m.posted++};
  audio_head_.store(next, std::memory_order_release);
  posts_queued_.store(posts_queued_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

uint32_t plugin_instance::take_post(mailbox& m, uint32_t post) {
  uint64_t open = m.open.load(std::memory_order_acquire);
  while (open && uint32_t(open >> 32) == post)
    if (m.open.compare_exchange_weak(open, 0, std::memory_order_acq_rel, std::memory_order_acquire))
      return uint32_t(open) - 1;
  return m.closed[post % mailbox_depth].load(std::memory_order_relaxed);
}

// In the order the audio thread posted them: a program change goes before the edits and files posted after it.
// Dropped (a restored state replaced them), a parameter change is still what the host shows. The spilled changes
// are taken before the queue's head is read: whatever the queue held before them is then in view, and applied
// first. Every post numbered up to `queued` is then applied or replaced by a newer one of its parameter, which the
// plug-in's objects may count as taken (the newer one is the value they play meanwhile). A spilled change newer
// than `queued` waits in its place for the next round: a change of another parameter posted before it may not have
// been swept.
void plugin_instance::apply_audio_changes(bool drop) {
  uint64_t const queued = posts_queued_.load(std::memory_order_acquire);
  std::size_t spilled = 0;
  if (spill_posted_.load(std::memory_order_acquire) > spill_swept_.load(std::memory_order_relaxed)) {
    std::size_t const words = spill_places * parameters_.size();
    for (std::size_t i = 0; i < words; ++i) {
      uint64_t w = spilled_[i].load(std::memory_order_acquire);
      while (w) {
        // The post's full number, the one with these low bits nearest to `queued` (a spill read now may be a little
        // newer than `queued`; posts never outrun a round by a billion).
        uint64_t const ahead = ((w >> 32) - queued) & spill_post_mask;
        uint64_t const post = ahead <= spill_post_mask / 2 ? queued + ahead : queued - (spill_post_mask + 1 - ahead);
        if (!drop && post > queued) break;
        // Failing, it reads the newer change the audio thread put in its place.
        if (!spilled_[i].compare_exchange_weak(w, 0, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        float value = 0.0f;
        uint32_t const bits = uint32_t(w);
        std::memcpy(&value, &bits, sizeof value);
        spill_taken_[spilled++] = {int32_t(i % parameters_.size()), value, post};
        break;
      }
    }
  }
  uint32_t tail = audio_tail_.load(std::memory_order_relaxed);
  uint32_t const head = audio_head_.load(std::memory_order_acquire);
  while (tail != head) {
    pending_change const c = audio_queue_[tail];
    tail = (tail + 1) % audio_queue_size;
    if (c.parameter <= mailbox_mark) {
      std::size_t const index = std::size_t(mailbox_mark - c.parameter);
      if (index >= mailboxes_.size()) continue;
      mailbox& m = *mailboxes_[index];
      uint32_t const slot = take_post(m, c.post);
      if (!drop) parameters_object_->SetCustomData(m.block, m.size, m.posts.get() + std::size_t(slot) * m.size);
      m.used[slot].store(false, std::memory_order_release);
      // What the plug-in asked for while taking the post (a setting that goes with the data) is answered before
      // the next change, so that it lands in the program the post did and under what the host changed after it.
      if (!drop) answer_requests();
    } else {
      apply_change(c.parameter, c.value, drop);
    }
  }
  audio_tail_.store(tail, std::memory_order_release);
  // A place's program change shares its number with the place's first change, and goes first.
  int32_t const program = program_parameter_;
  std::sort(spill_taken_.begin(), spill_taken_.begin() + std::ptrdiff_t(spilled),
            [program](spilled_change const& a, spilled_change const& b) {
              return a.post != b.post ? a.post < b.post : a.parameter == program && b.parameter != program;
            });
  for (std::size_t k = 0; k < spilled; ++k) apply_change(spill_taken_[k].parameter, spill_taken_[k].value, drop);
  // A spill posted after `queued` may have been missed by the sweep: the audio thread keeps spilling until a
  // round has swept past its newest spill.
  spill_swept_.store(queued, std::memory_order_release);
  if (queued > posts_taken_.load(std::memory_order_relaxed)) posts_taken_.store(queued, std::memory_order_release);
}

void plugin_instance::apply_change(int32_t parameter, float value, bool drop) {
  if (parameter < 0 || std::size_t(parameter) >= parameters_.size()) return;
  if (drop) {
    host_view_[std::size_t(parameter)] = value;
    return;
  }
  parameters_object_->UpdateParameterNormalizedValue(parameters_[std::size_t(parameter)].id.c_str(), value,
                                                     AAX_eUpdateSource_Parameter);
  note_host_value(parameter);
}

void plugin_instance::apply_queued() {
  std::lock_guard<std::mutex> round(tick_mutex_);
  std::lock_guard<std::mutex> lock(main_mutex_);
  apply_audio_changes();
  answer_requests();
}

void plugin_instance::reset_algorithm() {
  if (instance_added_) procedure_->procs.Init(context_.data(), AAX_eComponentInstanceInitAction_ResetInstance);
}

void plugin_instance::tick() {
  std::lock_guard<std::mutex> round(tick_mutex_);
  {
    std::lock_guard<std::mutex> lock(main_mutex_);
    apply_audio_changes();
    parameters_object_->TimerWakeup();
    if (gui_) gui_->TimerWakeup();
    answer_requests();
    if (round_listener_) round_listener_(*parameters_object_);
  }
  run_direct_data();
}

void plugin_instance::run_direct_data() {
  if (direct_data_) direct_data_->TimerWakeup(services_.get());
}

bool plugin_instance::wait_until(std::function<bool(plugin_instance&)> const& settled, int timeout_ms) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    tick();
    {
      std::lock_guard<std::mutex> round(tick_mutex_);
      if (settled(*this)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool plugin_instance::settled_now(std::function<bool(plugin_instance&)> const& settled) {
  // Never waited for: a save holds the round lock while it waits for what the caller's thread holds.
  std::unique_lock<std::mutex> round(tick_mutex_, std::try_to_lock);
  return round.owns_lock() && settled(*this);
}

bool plugin_instance::hurried_now() {
  std::lock_guard<std::mutex> lock(timer_mutex_);
  return hurried_ > 0;
}

bool plugin_instance::hurry_until(std::function<bool(plugin_instance&)> const& settled, int timeout_ms) {
  if (!timer_.joinable()) {
    timers_hurried_.store(true, std::memory_order_release);
    bool const done = wait_until(settled, timeout_ms);
    timers_hurried_.store(false, std::memory_order_release);
    return done;
  }
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(timer_mutex_);
  ++hurried_;
  ++hurry_asks_;
  timers_hurried_.store(true, std::memory_order_release);
  timer_wake_.notify_all();
  // A round already under way may have passed the queue before this call's posts: the second round from now is
  // the first that surely applies them.
  uint64_t const applied = rounds_done_ + 2;
  bool done = false;
  while (!timer_stop_) {
    round_done_.wait_until(lock, deadline, [&] { return timer_stop_ || rounds_done_ >= applied; });
    if (rounds_done_ >= applied) {
      uint64_t const seen = rounds_done_;
      lock.unlock();
      {
        std::lock_guard<std::mutex> round(tick_mutex_);
        done = settled(*this);
      }
      lock.lock();
      if (done) break;
      round_done_.wait_until(lock, deadline, [&] { return timer_stop_ || rounds_done_ > seen; });
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  if (--hurried_ == 0) timers_hurried_.store(false, std::memory_order_release);
  return done;
}

AAX_Result plugin_instance::read_private_data(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* out) {
  return services_->ReadPortDirect(field, offset, size, out);
}

void plugin_instance::timer_loop() {
  std::unique_lock<std::mutex> lock(timer_mutex_);
  while (!timer_stop_) {
    lock.unlock();
    tick();
    lock.lock();
    ++rounds_done_;
    round_done_.notify_all();
    // Hurried, the rounds come one a millisecond: the plug-in's own threads need the processor meanwhile.
    int const pause_ms = hurried_ > 0 ? 1 : options_.timer_period_ms;
    uint64_t const asked = hurry_asks_;
    timer_wake_.wait_for(lock, std::chrono::milliseconds(pause_ms),
                         [&] { return timer_stop_ || hurry_asks_ != asked; });
  }
}

void plugin_instance::process(float const* const* in, float* const* out, int32_t frames) {
  for (int c = 0; c < in_count_; ++c) in_channels_[c] = const_cast<float*>(in[c]);
  for (int c = 0; c < out_count_; ++c) out_channels_[c] = out[c];
  frames_ = frames;
  for (auto& [index, port] : ports_) context_[std::size_t(index)] = port->front();
  std::fill(meter_taps_.begin(), meter_taps_.end(), 0.0f);
  void* run[1] = {context_.data()};
  procedure_->procs.Process(run, run + 1);
  for (std::size_t m = 0; m < meter_taps_.size(); ++m) {
    float peak = meter_peaks_[m].load(std::memory_order_relaxed);
    while (meter_taps_[m] > peak && !meter_peaks_[m].compare_exchange_weak(peak, meter_taps_[m], std::memory_order_relaxed)) {
    }
  }
}

void plugin_instance::teardown() {
  {
    std::lock_guard<std::mutex> lock(timer_mutex_);
    timer_stop_ = true;
  }
  timer_wake_.notify_all();
  round_done_.notify_all();
  if (timer_.joinable()) timer_.join();
  if (gui_) {
    std::lock_guard<std::mutex> lock(main_mutex_);
    gui_->SetWindow(nullptr);
    release_touches();
    gui_->Uninitialize();
    gui_.reset();
  }
  if (instance_added_) {
    procedure_->procs.Init(context_.data(), AAX_eComponentInstanceInitAction_RemovingInstance);
    instance_added_ = false;
  }
  if (direct_data_) {
    direct_data_->Uninitialize();
    direct_data_.reset();
  }
  if (parameters_object_) {
    std::lock_guard<std::mutex> lock(main_mutex_);
    parameters_object_->Uninitialize();
    parameters_object_.reset();
  }
}

}  // namespace aax_host
