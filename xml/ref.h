#pragma once

#include <cstddef>
#include <utility>

namespace wendrel::xml {

// Intrusive reference for objects that count their own references (AddRef / Release; Release destroys the
// object when its count falls below 1). A new object starts with count 1: MakeRef adopts that creation
// reference, so the Ref it answers is the only owner.
template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Takes an additional reference on a borrowed object.
  Ref(T* object) : FObject(object) {
    if (FObject) FObject->AddRef();
  }
  Ref(const Ref& other) : Ref(other.FObject) {}
  Ref(Ref&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}
  template <class U>
  Ref(Ref<U>&& other) noexcept : FObject(other.detach()) {}
  ~Ref() {
    if (FObject) FObject->Release();
  }

  Ref& operator=(Ref other) noexcept {
    std::swap(FObject, other.FObject);
    return *this;
  }

  // Wraps an object whose creation reference the caller hands over.
  static Ref Adopt(T* object) {
    Ref ref;
    ref.FObject = object;
    return ref;
  }
  // Gives up ownership without releasing: the caller now owns that reference.
  T* detach() { return std::exchange(FObject, nullptr); }
  void reset() { Ref().swap(*this); }
  void swap(Ref& other) noexcept { std::swap(FObject, other.FObject); }

  T* get() const { return FObject; }
  T* operator->() const { return FObject; }
  T& operator*() const { return *FObject; }
  explicit operator bool() const { return FObject != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.FObject == b.FObject; }
  friend bool operator==(const Ref& a, const T* b) { return a.FObject == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.FObject == nullptr; }

private:
  T* FObject = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// A Ref of a derived class, or empty when the object is of another class.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
  return Ref<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace wendrel::xml
