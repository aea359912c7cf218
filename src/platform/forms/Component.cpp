// Components: ownership (inserting, removing, freeing what is owned, last first), finding by
// name, free notifications, and Free with its deferral while the component's own message is
// being handled.
#include "platform/forms/Control.h"

#include "platform/forms/internal/Control.h"

#include <algorithm>
#include <string>

namespace {

bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// ---- TComponent ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Last made, first freed.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    Notification(c, false);
    Free(c);
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
  // Whoever asked to be told forgets this component now.
  std::vector<TComponent*> told;
  told.swap(freeNotifies_);
  for (TComponent* c : told) {
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this), c->freeNotifies_.end());
    c->Notification(this, false);
  }
  if (busy_ > 0) ComponentBusy::Deleted(this);
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  auto add = [](std::vector<TComponent*>& list, TComponent* c) {
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  };
  add(freeNotifies_, component);
  add(component->freeNotifies_, this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
  component->freeNotifies_.erase(std::remove(component->freeNotifies_.begin(), component->freeNotifies_.end(), this),
                                 component->freeNotifies_.end());
}

void TComponent::Free(TComponent* component) {
  if (component == nullptr || component->freeCalled_) return;
  component->freeCalled_ = true;
  component->BeforeDestruction();
  if (component->busy_ > 0) {
    // Its own message is still being handled: it leaves its owner and parent now and is
    // deleted when that message returns.
    component->freePending_ = true;
    if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
    if (auto* control = dynamic_cast<TControl*>(component); control != nullptr && control->parent_ != nullptr) {
      control->parent_->RemoveControl(control);
    }
    return;
  }
  delete component;
}

void TComponent::BeforeDestruction() { destroying_ = true; }

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (AsciiEqualNoCase(c->name_, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr || component == this || component->owner_ == this) return;
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, true);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
  Notification(component, false);
}
