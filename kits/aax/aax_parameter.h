// Plug-in SDK stand-in: host parameters, their taper and display delegates, and the parameter manager.
//
// A parameter holds a normalised value 0..1. Its taper delegate maps it to the real value of type T and
// back; its display delegate turns a real value into text. A change asked for by the plug-in goes to the
// host through the automation delegate when there is one (the host answers with an update), else it is
// applied at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kits/aax/aax_interfaces.h"
#include "kits/aax/aax_string.h"
#include "kits/aax/aax_types.h"

template <class T>
class AAX_ITaperDelegate {
 public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual AAX_ITaperDelegate* Clone() const = 0;
  virtual T ConstrainRealValue(T value) const = 0;
  virtual T NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(T value) const = 0;
};

template <class T>
class AAX_IDisplayDelegate {
 public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  virtual bool ValueToString(T value, AAX_CString* text) const = 0;
  virtual bool StringToValue(AAX_CString const& text, T* value) const = 0;
};

// Two states: a normalised value of 0.5 and above is true.
template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
 public:
  AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  T ConstrainRealValue(T value) const override { return value; }
  T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
  double RealToNormalized(T value) const override { return value ? 1.0 : 0.0; }
};

// Linear between two real values; RealPrecision > 0 rounds real values to multiples of 1/RealPrecision.
template <class T, uint32_t RealPrecision = 0>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
 public:
  AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : min_(minimum), max_(maximum) {}
  AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T ConstrainRealValue(T value) const override {
    if (RealPrecision > 0) value = static_cast<T>(std::round(double(value) * RealPrecision) / RealPrecision);
    T const lo = std::min(min_, max_), hi = std::max(min_, max_);
    return std::clamp(value, lo, hi);
  }
  T NormalizedToReal(double normalized) const override {
    return ConstrainRealValue(static_cast<T>(double(min_) + normalized * (double(max_) - double(min_))));
  }
  double RealToNormalized(T value) const override {
    if (max_ == min_) return 0.0;
    return (double(ConstrainRealValue(value)) - double(min_)) / (double(max_) - double(min_));
  }

 private:
  T min_;  // real value at normalised 0
  T max_;  // real value at normalised 1
};

template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
 public:
  AAX_CBinaryDisplayDelegate(char const* false_text, char const* true_text)
      : false_text_(false_text), true_text_(true_text) {}
  AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    text->Set(value ? true_text_.c_str() : false_text_.c_str());
    return true;
  }
  bool StringToValue(AAX_CString const& text, T* value) const override {
    if (text == true_text_.c_str()) *value = T(true);
    else if (text == false_text_.c_str()) *value = T(false);
    else return false;
    return true;
  }

 private:
  std::string false_text_;
  std::string true_text_;
};

// A number with Precision decimals; SpaceAfter blanks follow it.
template <class T, uint32_t Precision = 2, uint32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
 public:
  AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f%*s", int(Precision), double(value), int(SpaceAfter), "");
    text->Set(buffer);
    return true;
  }
  bool StringToValue(AAX_CString const& text, T* value) const override {
    char* end = nullptr;
    double const v = std::strtod(text.Get(), &end);
    if (end == text.Get() || !std::isfinite(v)) return false;
    *value = static_cast<T>(v);
    return true;
  }
};

// What the host and the parameter manager see of a parameter, whatever its value type.
class AAX_IParameter {
 public:
  virtual ~AAX_IParameter() = default;
  virtual AAX_CParamID Identifier() const = 0;
  virtual AAX_CString const& Name() const = 0;
  virtual bool Automatable() const = 0;
  virtual void SetNumberOfSteps(uint32_t steps) = 0;
  virtual uint32_t GetNumberOfSteps() const = 0;
  virtual void SetType(AAX_EParameterType type) = 0;
  virtual AAX_EParameterType GetType() const = 0;
  virtual double GetNormalizedValue() const = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  // The plug-in's change: through the host when an automation delegate is set.
  virtual void SetNormalizedValue(double normalized) = 0;
  // The host's change: stored at once.
  virtual void UpdateNormalizedValue(double normalized) = 0;
  virtual bool GetValueString(AAX_CString* text) const = 0;
  virtual bool GetNormalizedValueString(double normalized, AAX_CString* text) const = 0;
  virtual void SetAutomationDelegate(AAX_IAutomationDelegate* automation) = 0;
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
 public:
  AAX_CParameter(AAX_CParamID identifier, AAX_CString const& name, T default_value,
                 AAX_ITaperDelegate<T> const& taper, AAX_IDisplayDelegate<T> const& display, bool automatable)
      : id_(identifier ? identifier : ""), name_(name), taper_(taper.Clone()), display_(display.Clone()),
        automatable_(automatable) {
    default_normalized_ = taper_->RealToNormalized(taper_->ConstrainRealValue(default_value));
    normalized_ = default_normalized_;
  }

  AAX_CParamID Identifier() const override { return id_.c_str(); }
  AAX_CString const& Name() const override { return name_; }
  bool Automatable() const override { return automatable_; }
  void SetNumberOfSteps(uint32_t steps) override { steps_ = steps; }
  uint32_t GetNumberOfSteps() const override { return steps_; }
  void SetType(AAX_EParameterType type) override { type_ = type; }
  AAX_EParameterType GetType() const override { return type_; }
  double GetNormalizedValue() const override { return normalized_; }
  double GetNormalizedDefaultValue() const override { return default_normalized_; }
  void SetNormalizedValue(double normalized) override {
    if (automation_) automation_->PostSetValueRequest(Identifier(), normalized);
    else UpdateNormalizedValue(normalized);
  }
  void UpdateNormalizedValue(double normalized) override { normalized_ = normalized; }
  bool GetValueString(AAX_CString* text) const override { return GetNormalizedValueString(normalized_, text); }
  bool GetNormalizedValueString(double normalized, AAX_CString* text) const override {
    return display_->ValueToString(taper_->NormalizedToReal(normalized), text);
  }
  void SetAutomationDelegate(AAX_IAutomationDelegate* automation) override { automation_ = automation; }

  T GetValue() const { return taper_->NormalizedToReal(normalized_); }
  void SetValue(T value) { SetNormalizedValue(taper_->RealToNormalized(taper_->ConstrainRealValue(value))); }

 private:
  std::string id_;                                   // the identifier, kept as given
  AAX_CString name_;                                 // display name
  std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
  std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
  bool automatable_;
  uint32_t steps_ = 128;                             // the host's step count over 0..1
  AAX_EParameterType type_ = AAX_eParameterType_Continuous;
  double default_normalized_ = 0.0;
  double normalized_ = 0.0;                          // current value
  AAX_IAutomationDelegate* automation_ = nullptr;    // the host's, while connected
};

// Owns the parameters of one effect-parameters object, in registration order.
class AAX_CParameterManager {
 public:
  AAX_CParameterManager() = default;
  AAX_CParameterManager(AAX_CParameterManager const&) = delete;
  AAX_CParameterManager& operator=(AAX_CParameterManager const&) = delete;

  // Connects every parameter, present and future, to the host's automation delegate (null disconnects).
  void Initialize(AAX_IAutomationDelegate* automation);
  // Takes ownership; a null parameter or a repeated identifier is refused (the parameter is freed).
  AAX_Result AddParameter(AAX_IParameter* parameter);
  void RemoveParameterByID(AAX_CParamID id);
  void RemoveAllParameters();
  int32_t NumParameters() const { return static_cast<int32_t>(parameters_.size()); }
  AAX_IParameter* GetParameter(int32_t index) const;
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  int32_t GetParameterIndex(AAX_CParamID id) const;  // -1 when unknown

 private:
  std::vector<std::unique_ptr<AAX_IParameter>> parameters_;  // registration order
  std::unordered_map<std::string, int32_t> index_;           // identifier -> position
  AAX_IAutomationDelegate* automation_ = nullptr;
};
