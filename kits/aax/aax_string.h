// Plug-in SDK stand-in: the text type passed across the plug-in boundary.
#pragma once

#include <cstdint>
#include <string>

class AAX_CString {
 public:
  AAX_CString() = default;
  AAX_CString(char const* text) : text_(text ? text : "") {}  // NOLINT: implicit like a string literal
  AAX_CString(std::string text) : text_(std::move(text)) {}    // NOLINT

  char const* Get() const { return text_.c_str(); }
  void Set(char const* text) { text_ = text ? text : ""; }
  uint32_t Length() const { return static_cast<uint32_t>(text_.size()); }
  void Clear() { text_.clear(); }
  void Append(char const* text) { text_ += text ? text : ""; }
  std::string const& StdString() const { return text_; }

  bool operator==(AAX_CString const& other) const { return text_ == other.text_; }
  bool operator==(char const* other) const { return text_ == (other ? other : ""); }

 private:
  std::string text_;  // UTF-8
};
