/*
 * Turns parameter changes into packets posted through the controller. Registration appends packets
 * to one list and indexes their positions by parameter id; SetDirty uses that index to flag them,
 * and Dispatch walks the list, filling and posting the flagged ones. Initialize supplies the
 * controller and the parameters that Dispatch draws on.
 */
#include "kits/aax/aax_packet.h"

#include "kits/aax/aax_parameter.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, AAX_CParameterManager* parameters) {
  controller_ = controller;
  parameters_ = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field,
                                                 AAX_IPacketHandler const* handler) {
  if (!handler) return AAX_ERROR_NULL_OBJECT;
  add(entry{AAX_CPacket(id, field), std::unique_ptr<AAX_IPacketHandler>(handler->Clone())});
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field) {
  add(entry{AAX_CPacket(id, field), nullptr});
  return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::add(entry e) {
  // The size is read before the push, so it is the position the entry will take; entries are never
  // removed, so it stays valid.
  by_id_[e.packet.GetID()].push_back(packets_.size());
  packets_.push_back(std::move(e));
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID id, bool dirty) {
  auto const found = by_id_.find(std::string_view(id ? id : ""));
  if (found == by_id_.end()) return AAX_ERROR_INVALID_PARAMETER_ID;
  for (std::size_t i : found->second) packets_[i].packet.SetDirty(dirty);
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::generate_single_value(AAX_CPacket& packet) const {
  AAX_IParameter const* p = parameters_ ? parameters_->GetParameterByID(packet.GetID()) : nullptr;
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  // For two steps, 0.5 gives 1 and 0.49 gives 0.
  if (p->GetNumberOfSteps() == 2) *packet.GetPtr<int32_t>() = p->GetNormalizedValue() >= 0.5 ? 1 : 0;
  else *packet.GetPtr<float>() = static_cast<float>(p->GetNormalizedValue());
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
  AAX_Result result = AAX_SUCCESS;
  for (entry& e : packets_) {
    if (!e.packet.IsDirty()) continue;
    // Cleared before the handler runs, so a handler can mark its packet for the next dispatch; a
    // failed packet waits until it is marked again.
    e.packet.SetDirty(false);
    e.packet.ClearPayload();
    AAX_Result const r = e.handler ? e.handler->CallHandler(e.packet.GetID(), e.packet) : generate_single_value(e.packet);
    if (r != AAX_SUCCESS) {
      // A failure does not stop later packets; the last error is returned.
      result = r;
      continue;
    }
    if (controller_ && e.packet.PayloadSize() > 0) {
      AAX_Result const posted = controller_->PostPacket(e.packet.GetFieldIndex(), e.packet.Payload(), e.packet.PayloadSize());
      if (posted != AAX_SUCCESS) result = posted;
    }
  }
  return result;
}
