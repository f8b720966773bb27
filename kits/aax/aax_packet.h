// Plug-in SDK stand-in: packets that carry parameter-derived data to the algorithm's data-in ports.
//
// Each registered packet ties a parameter to a context field. When the parameter changes the packet is
// marked dirty; `Dispatch` (run by the host through GenerateCoefficients, outside the audio thread) asks its
// handler to fill the payload and posts the payload through the controller. A handler that leaves the
// payload empty posts nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kits/aax/aax_interfaces.h"
#include "kits/aax/aax_types.h"

class AAX_CPacket {
 public:
  AAX_CPacket(AAX_CParamID id, AAX_CFieldIndex field) : id_(id ? id : ""), field_(field) {}

  AAX_CParamID GetID() const { return id_.c_str(); }
  AAX_CFieldIndex GetFieldIndex() const { return field_; }
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }

  // The payload as a T, sized to sizeof(T) on first use.
  template <class T>
  T* GetPtr() {
    if (payload_.size() != sizeof(T)) payload_.assign(sizeof(T), 0);
    return reinterpret_cast<T*>(payload_.data());
  }
  void const* Payload() const { return payload_.data(); }
  uint32_t PayloadSize() const { return static_cast<uint32_t>(payload_.size()); }
  void ClearPayload() { payload_.clear(); }

 private:
  std::string id_;                     // the parameter this packet follows
  AAX_CFieldIndex field_;              // context field it is posted to
  bool dirty_ = true;                  // posted at the first dispatch
  std::vector<unsigned char> payload_;  // 8-byte aligned by the allocator; sized by GetPtr
};

class AAX_IPacketHandler {
 public:
  virtual ~AAX_IPacketHandler() = default;
  virtual AAX_IPacketHandler* Clone() const = 0;
  virtual AAX_Result CallHandler(AAX_CParamID id, AAX_CPacket& packet) const = 0;
};

// Forwards packet requests to a member function of the plug-in's object: the form taking the identifier and
// the packet when given, else the form taking only the packet.
template <class T>
class AAX_CPacketHandler : public AAX_IPacketHandler {
 public:
  using with_id = AAX_Result (T::*)(AAX_CParamID, AAX_CPacket&);
  using packet_only = AAX_Result (T::*)(AAX_CPacket&);
  using with_id_const = AAX_Result (T::*)(AAX_CParamID, AAX_CPacket&) const;
  using packet_only_const = AAX_Result (T::*)(AAX_CPacket&) const;

  AAX_CPacketHandler(T* object, with_id handler) : object_(object), with_id_(handler) {}
  AAX_CPacketHandler(T* object, packet_only handler) : object_(object), packet_only_(handler) {}
  AAX_CPacketHandler(T* object, with_id_const handler) : object_(object), with_id_const_(handler) {}
  AAX_CPacketHandler(T* object, packet_only_const handler) : object_(object), packet_only_const_(handler) {}

  AAX_CPacketHandler* Clone() const override { return new AAX_CPacketHandler(*this); }
  AAX_Result CallHandler(AAX_CParamID id, AAX_CPacket& packet) const override {
    if (!object_) return AAX_ERROR_NULL_OBJECT;
    if (with_id_) return (object_->*with_id_)(id, packet);
    if (with_id_const_) return (object_->*with_id_const_)(id, packet);
    if (packet_only_) return (object_->*packet_only_)(packet);
    if (packet_only_const_) return (object_->*packet_only_const_)(packet);
    return AAX_ERROR_NULL_OBJECT;
  }

 private:
  T* object_;
  with_id with_id_ = nullptr;
  packet_only packet_only_ = nullptr;
  with_id_const with_id_const_ = nullptr;
  packet_only_const packet_only_const_ = nullptr;
};

class AAX_CParameterManager;

class AAX_CPacketDispatcher {
 public:
  AAX_CPacketDispatcher() = default;
  AAX_CPacketDispatcher(AAX_CPacketDispatcher const&) = delete;
  AAX_CPacketDispatcher& operator=(AAX_CPacketDispatcher const&) = delete;

  void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters);
  // A packet filled by the given handler (cloned).
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, AAX_IPacketHandler const* handler);
  // A packet holding the parameter's single value: int32 for a two-step parameter, else float.
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field);
  // Marks every packet of the parameter dirty.
  AAX_Result SetDirty(AAX_CParamID id, bool dirty = true);
  // Fills and posts every dirty packet.
  AAX_Result Dispatch();

 private:
  struct entry {
    AAX_CPacket packet;
    std::unique_ptr<AAX_IPacketHandler> handler;  // null: the single-value generator
  };
  AAX_Result generate_single_value(AAX_CPacket& packet) const;
  void add(entry e);

  std::vector<entry> packets_;                  // registration order
  // Packets of each parameter, by position in packets_: a change marks its own without a walk over all of them.
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_id_;
  AAX_IController* controller_ = nullptr;       // where packets are posted
  AAX_CParameterManager* parameters_ = nullptr;  // values for the single-value generator
};
