#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

/// Slot index and generation: a handle that outlives its object tests as none.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr explicit operator bool() const { return index != 0; }
};

/// Base of everything a Ref can point to (game objects and components).
/// The object registers itself in the handle table for its whole life; the table
/// is main-thread only.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return m_id; }
    /// True from Destroy until the object is really gone at the end of the frame.
    bool IsDestroying() const { return m_destroying; }

private:
    friend void Destroy(Object*);
    ObjectId m_id;
    bool m_destroying = false;
};

namespace detail {
Object* LookupObject(ObjectId id);
}  // namespace detail

/// Generational handle. Tests as none once its object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: none converts implicitly, as a pointer would
    Ref(T* object) : m_id(object ? object->id() : ObjectId{}) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : m_id(other.id()) {}  // NOLINT

    /// The object, or nullptr when none or destroyed.
    T* Get() const { return static_cast<T*>(detail::LookupObject(m_id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId id() const { return m_id; }
    void Reset() { m_id = {}; }

    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    /// Downcast; none when the object is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    template <class U>
    friend class Ref;
    ObjectId m_id;
};

}  // namespace engine
