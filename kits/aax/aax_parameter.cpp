/*
 * Keeps parameters in a vector, with a map from identifier to position beside it. Lookups by
 * identifier go through the map and then the bounds-checked index access, so adding and removing
 * must change both together. The automation delegate is remembered for later additions.
 */
#include "kits/aax/aax_parameter.h"

void AAX_CParameterManager::Initialize(AAX_IAutomationDelegate* automation) {
  automation_ = automation;
  for (auto& p : parameters_) p->SetAutomationDelegate(automation);
}

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (!owned) return AAX_ERROR_NULL_OBJECT;
  std::string id = owned->Identifier();
  if (index_.count(id)) return AAX_ERROR_DUPLICATE;
  owned->SetAutomationDelegate(automation_);
  // Done before the push, while the count still equals the new parameter's position.
  index_.emplace(std::move(id), NumParameters());
  parameters_.push_back(std::move(owned));
  return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveParameterByID(AAX_CParamID id) {
  int32_t const i = GetParameterIndex(id);
  if (i < 0) return;
  parameters_.erase(parameters_.begin() + i);
  // Erasing shifts later parameters: with three, removing position 1 moves 2 to 1, so the map is
  // rebuilt.
  index_.clear();
  for (int32_t k = 0; k < NumParameters(); ++k) index_.emplace(parameters_[k]->Identifier(), k);
}

void AAX_CParameterManager::RemoveAllParameters() {
  parameters_.clear();
  index_.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
  if (index < 0 || index >= NumParameters()) return nullptr;
  return parameters_[index].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  // An unknown id gives -1, which GetParameter turns into null.
  return GetParameter(GetParameterIndex(id));
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
  if (!id) return -1;
  auto const found = index_.find(id);
  return found == index_.end() ? -1 : found->second;
}
