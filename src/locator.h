#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The service registry: one instance per service type for the whole
// process, looked up by type. A lazy registration constructs its instance at
// the first lookup; a ready registration hands out an instance made before.
class Locator
{
public:
    template<typename T>
    void registerLazySingleton(std::function<std::unique_ptr<T>()> factory)
    {
        Entry entry;
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory());
        };
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    template<typename T>
    void registerLazySingleton()
    {
        registerLazySingleton<T>([] { return std::make_unique<T>(); });
    }

    template<typename T>
    void registerSingleton(std::unique_ptr<T> instance)
    {
        Entry entry;
        entry.instance = std::shared_ptr<T>(std::move(instance));
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    // Looking up a type that was never registered is a programming error.
    template<typename T>
    T &get()
    {
        Entry &entry = m_entries.at(std::type_index(typeid(T)));
        if (!entry.instance)
            entry.instance = entry.factory();
        return *static_cast<T *>(entry.instance.get());
    }

    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }

    template<typename T>
    bool isConstructed() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance != nullptr;
    }

    // Drops every registration (tests only); the instances are kept alive
    // until the process ends, as they would be in the app.
    void reset();

private:
    struct Entry
    {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::shared_ptr<void>> m_retired;
};

// The process's registry. It is never destroyed, so services outlive every
// window and live until the process ends.
Locator &locator();

template<typename T>
T &locate()
{
    return locator().get<T>();
}

// Registers every service of the application. The interface library defines
// it, as it knows every service, the printing and the browser among them.
void setupLocator();
