#pragma once
// Base of every engine object that game code can hold a reference to: nodes and components.
// Each gets an instance number that is never reused, so a reference can tell whether its
// object still lives.

namespace engine {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int InstanceId() const { return instanceId_; }

    // The live object with this instance number, or null once it is destroyed.
    static Object* Find(int instanceId);

  private:
    int instanceId_;
};

// A weak reference: Get() is null once the object has been destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : object_(object), id_(object ? object->InstanceId() : 0) {}  // NOLINT
    T* Get() const { return object_ && Object::Find(id_) == object_ ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref&) const = default;

  private:
    T* object_ = nullptr;
    int id_ = 0;
};

}  // namespace engine
