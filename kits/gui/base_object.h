// Reference counting shared by bitmaps and views: a new object holds one reference, forget() drops one and
// deletes the object with the last. Whoever keeps a pointer beyond a call remembers it.
#pragma once

namespace VSTGUI {

class CBaseObject {
 public:
  CBaseObject() = default;
  virtual ~CBaseObject() = default;
  CBaseObject(CBaseObject const&) = delete;
  CBaseObject& operator=(CBaseObject const&) = delete;

  void remember() { ++references_; }
  void forget() {
    if (--references_ <= 0) delete this;
  }
  int getNbReference() const { return references_; }

 private:
  int references_ = 1;  // the creator's reference
};

}  // namespace VSTGUI
