#include "locator.h"

void Locator::reset()
{
    // Services never die in the app, and a task a service started for an
    // earlier test may still resume on it: the dropped instances stay alive.
    for (auto &[type, entry] : m_entries) {
        // An entry that was registered lazily and never looked up has no instance, so there is
        // nothing to keep. Moving the pointer into m_retired leaves the object at its address, and
        // references handed out earlier by get() stay valid.
        if (entry.instance)
            m_retired.push_back(std::move(entry.instance));
    }
    m_entries.clear();
}

Locator &locator()
{
    // Allocated once and never deleted: a static object would be destroyed at exit, together with
    // the services it owns.
    static auto *registry = new Locator;
    return *registry;
}
