/*
 * Gives each Object a slot in a global table and a generation number, so that an id kept after the
 * object's death is recognised as stale when it is looked up.
 */
#include "engine/core/object.h"

#include <vector>

namespace engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// Slot 0 stays empty so that a zero id is none.
std::vector<Slot> g_slots(1);
std::vector<uint32_t> g_free;
}  // namespace

Object::Object() {
    uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        index = static_cast<uint32_t>(g_slots.size());
        g_slots.emplace_back();
    }
    g_slots[index].object = this;
    m_id = {index, g_slots[index].generation};
}

Object::~Object() {
    Slot& s = g_slots[m_id.index];
    s.object = nullptr;
    // Ids issued for this slot stop matching before the index is reused: after {5, 1} dies, the
    // next object there gets {5, 2}.
    ++s.generation;
    g_free.push_back(m_id.index);
}

Object* detail::LookupObject(ObjectId id) {
    if (id.index == 0 || id.index >= g_slots.size()) return nullptr;
    const Slot& s = g_slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace engine
