#pragma once
#include <memory>

namespace services {

/// Where the game finds one outside service: the one given to its setter, or the local
/// stand-in, made when first asked for. Setting nullptr puts the local stand-in back (made
/// anew on the next use), the same for every service.
template <class Service, class Local>
class ServiceSlot {
public:
    Service& Get() {
        if (!m_service) m_service = std::make_unique<Local>();
        return *m_service;
    }
    /// The local stand-in when it is the one in use, else nullptr.
    Local* LocalOrNull() { return dynamic_cast<Local*>(&Get()); }
    void Set(std::unique_ptr<Service> service) { m_service = std::move(service); }

private:
    std::unique_ptr<Service> m_service;
};

}  // namespace services

/// Defines a service's three locator functions (`GetName()`, `LocalName()`,
/// `SetName(std::unique_ptr<Service>)`) over one ServiceSlot, inside namespace services.
#define SERVICES_DEFINE_LOCATOR(Service, Local, GetName, LocalName, SetName) \
    namespace {                                                              \
    ServiceSlot<Service, Local>& GetName##Slot() {                           \
        static ServiceSlot<Service, Local> slot;                             \
        return slot;                                                         \
    }                                                                        \
    }                                                                        \
    Service& GetName() {                                                     \
        return GetName##Slot().Get();                                        \
    }                                                                        \
    Local* LocalName() {                                                     \
        return GetName##Slot().LocalOrNull();                                \
    }                                                                        \
    void SetName(std::unique_ptr<Service> service) {                         \
        GetName##Slot().Set(std::move(service));                             \
    }
