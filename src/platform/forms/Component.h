// Components of the form class library: objects that own other components and free them with
// themselves, find them by name, and tell each other of their freeing. UI thread only. Included
// by Control.h, which states the rules of a component's life (Free, freeing while busy).
#pragma once

#include "platform/forms/ControlMessages.h"

#include <string>
#include <vector>

// ---- Components ------------------------------------------------------------------------------
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;   // frees the owned components (last first), leaves the owner
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Runs BeforeDestruction, then deletes. Null does nothing.
  static void Free(TComponent* component);
  // Called once by Free (and by an owner freeing what it owns) while the object is whole.
  virtual void BeforeDestruction();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;   // EListError outside 0..ComponentCount-1
  // The owned component of that name (ASCII case ignored), or null.
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* component);   // takes ownership (leaves its old owner)
  void RemoveComponent(TComponent* component);   // gives it up without freeing it
  // True from the start of BeforeDestruction / the destructor.
  bool Destroying() const { return destroying_; }
  // Asks that `component`'s Notification(this, false) be called when this component is freed
  // (and this one's when `component` is freed): how a control forgets one it points at.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  // Told when a component is inserted into or removed (also freed) from this owner, and when a
  // component this one asked FreeNotification of is freed.
  virtual void Notification(TComponent* component, bool inserted) {}
  bool destroying_ = false;

 private:
  friend class TControl;
  friend class TWinControl;
  friend struct ComponentBusy;
  std::string name_;
  int tag_ = 0;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;   // told of each other's freeing
  int busy_ = 0;                  // messages of this object being handled (nested)
  bool freeCalled_ = false;       // Free ran (or the owner freed it)
  bool freePending_ = false;      // freed while busy: deleted when the last message returns
};
