// The creator's reference to a host object: dropped when the Reference goes,
// or earlier with Release. The object itself goes with its last reference,
// which the plugin may still hold. Every Reference must go before its Host.
#pragma once

#include <utility>

#include "emulated_host/object_table.h"

namespace emulated_host {

template <typename T>
class Reference {
 public:
  Reference(ObjectTable &objects, T *object, void *address) : objects_(&objects), object_(object), address_(address) {}
  Reference(Reference &&other) noexcept
      : objects_(other.objects_),
        object_(std::exchange(other.object_, nullptr)),
        address_(std::exchange(other.address_, nullptr)) {}
  Reference &operator=(Reference &&other) noexcept {
    if (this != &other) {
      Release();
      objects_ = other.objects_;
      object_ = std::exchange(other.object_, nullptr);
      address_ = std::exchange(other.address_, nullptr);
    }
    return *this;
  }
  ~Reference() { Release(); }

  // The address the plugin is given for the object; null once released.
  void *Object() const { return address_; }

  T *get() const { return object_; }
  T *operator->() const { return object_; }
  T &operator*() const { return *object_; }

  void Release() {
    if (address_ == nullptr) return;
    object_ = nullptr;
    // When this was the last reference, the object comes back and goes here, outside the table's lock.
    objects_->Unlock(std::exchange(address_, nullptr), "the creator's release");
  }

 private:
  ObjectTable *objects_;
  T *object_;
  void *address_;
};

}  // namespace emulated_host
