#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace app::lib {

// The service objects of the running program (the data folder's lock, the main store, the privacy
// protection, the work reminders, the shell state, the start at log-in), one of each type, looked up
// by type. Setup registers them once on the main thread; commands and the runtime's threads look them
// up afterwards from any thread. A registered object is never replaced or removed, so a pointer once
// handed out stays valid for as long as the registry lives.
class ServiceRegistry {
public:
    // Registers `service` as the object of type T. Returns false, keeping the first object, when
    // one is registered already.
    template<typename T> bool manage(std::shared_ptr<T> service)
    {
        std::lock_guard lock(m_mutex);
        return m_services.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(service))).second;
    }

    // The object of type T, or null when none is registered.
    template<typename T> [[nodiscard]] T* get() const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_services;
};

} // namespace app::lib
