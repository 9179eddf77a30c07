/*
 * Turns JSON into animation clips and state tables, and plays them on game objects. The registered
 * loaders parse a file and hand it to `FromJson`, which checks it and throws an `Error` naming the
 * file and the faulty place. `Play` picks a state's clip, `Update` advances the time and follows
 * `next` when a clip ends, and both go through `Apply`, which evaluates each track and writes the
 * value to its target. The checks made while loading, such as non-empty, sorted keys and known
 * property names, are what evaluation relies on.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// The names left after `Canonical`. `Apply` branches on the same strings, so a new property needs
// an entry here, a branch there and a rule in `ReadKey`.
const char* kProperties[] = {"position", "rotation", "scale", "color", "alpha", "sprite", "active"};

std::string Canonical(const std::string& p) {
    if (p == "localPosition") return "position";
    if (p == "localRotation" || p == "rotationZ") return "rotation";
    if (p == "localScale") return "scale";
    if (p == "colour") return "color";
    return p;
}

// The property decides which JSON shapes are accepted. `dims` goes in with the caller's value and
// is changed only by number and list values; sprite and active keys leave it as it was.
AnimationTrack::Key ReadKey(const json& k, const AnimationTrack& track, int& dims,
                            const std::string& where) {
    AnimationTrack::Key key;
    const json* t = nullptr;
    const json* v = nullptr;
    if (k.is_array() && k.size() == 2) {
        t = &k[0];
        v = &k[1];
    } else if (k.is_object() && k.contains("time") && k.contains("value")) {
        t = &k["time"];
        v = &k["value"];
    } else {
        throw Error(where + ": a key is [time, value] or {\"time\": t, \"value\": v}");
    }
    if (!t->is_number() || t->get<float>() < 0)
        throw Error(where + ": a key's time must be a number >= 0");
    key.time = t->get<float>();
    const std::string& p = track.property;
    if (p == "sprite") {
        // Null is a valid key: the sprite stays empty, and `Apply` hands that on to clear the
        // renderer.
        if (v->is_null()) return key;
        if (!v->is_string()) throw Error(where + ": a sprite key's value is a sprite path");
        key.sprite = Resources::Load<Sprite>(v->get<std::string>());
        if (!key.sprite) Log::Warning(where + ": no sprite \"" + v->get<std::string>() + "\"");
        return key;
    }
    if (p == "active") {
        if (!v->is_boolean()) throw Error(where + ": an active key's value is true or false");
        key.v[0] = v->get<bool>() ? 1.0f : 0.0f;
        return key;
    }
    if (v->is_number()) {
        if (p != "rotation" && p != "alpha")
            throw Error(where + ": a " + p + " key's value is a list of numbers");
        key.v[0] = v->get<float>();
        dims = 1;
        return key;
    }
    if (!v->is_array() || v->size() < 2 || v->size() > 4)
        throw Error(where + ": a " + p + " key's value is a number or a list of 2 to 4 numbers");
    if (p == "rotation" || p == "alpha")
        throw Error(where + ": a " + p + " key's value is a number");
    if (p == "color" && v->size() < 3)
        throw Error(where + ": a color key is [r, g, b] or [r, g, b, a]");
    key.v[3] = 1;  // alpha when a colour gives three numbers
    for (size_t i = 0; i < v->size(); ++i) {
        if (!(*v)[i].is_number()) throw Error(where + ": key values must be numbers");
        key.v[i] = (*v)[i].get<float>();
    }
    // A colour always counts as 4 components, since a missing alpha was filled in above: [1, 0.5,
    // 0] is stored as 1, 0.5, 0, 1. Other lists keep their own length, which `Apply` uses to
    // decide about z.
    dims = p == "color" ? 4 : static_cast<int>(v->size());
    return key;
}

// Blend of the keys around t (held at the ends); `step` takes the last key at or before t.
void Evaluate(const AnimationTrack& tr, float t, float out[4],
              const AnimationTrack::Key** stepKey) {
    const auto& keys = tr.keys;
    // `hi` ends at the first key later than `t`. With keys at 0, 1 and 3 and `t` = 1.5 it is 2, so
    // the blend runs from the key at 1 to the key at 3 with `f` = 0.25; values 10 and 20 give
    // 12.5. The list must not be empty.
    size_t hi = 0;
    while (hi < keys.size() && keys[hi].time <= t) ++hi;
    if (stepKey) *stepKey = hi == 0 ? &keys[0] : &keys[hi - 1];
    if (hi == 0 || hi == keys.size()) {
        const auto& k = hi == 0 ? keys.front() : keys.back();
        std::copy(k.v, k.v + 4, out);
        return;
    }
    const auto& a = keys[hi - 1];
    const auto& b = keys[hi];
    float span = b.time - a.time;
    // The scan leaves a.time <= t < b.time, so `f` starts at 0 on the earlier key and grows
    // towards 1.
    float f = span > 0 ? (t - a.time) / span : 1.0f;
    for (int i = 0; i < 4; ++i) out[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const json& j, const std::string& file) {
    if (!j.is_object()) throw Error(file + ": a clip is an object with \"tracks\"");
    auto clip = std::make_shared<AnimationClip>();
    clip->path = file;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw Error(file + ": \"loop\" must be true or false");
        clip->loop = j["loop"].get<bool>();
    }
    float last = 0;
    if (j.contains("tracks")) {
        const json& tracks = j["tracks"];
        if (!tracks.is_array()) throw Error(file + ": \"tracks\" must be a list");
        for (size_t i = 0; i < tracks.size(); ++i) {
            const json& t = tracks[i];
            std::string where = file + ": track " + std::to_string(i);
            if (!t.is_object()) throw Error(where + ": expected an object");
            AnimationTrack tr;
            if (t.contains("path")) {
                if (!t["path"].is_string()) throw Error(where + ": \"path\" must be a string");
                tr.path = t["path"].get<std::string>();
            }
            if (!t.contains("property") || !t["property"].is_string())
                throw Error(where + ": needs \"property\"");
            tr.property = Canonical(t["property"].get<std::string>());
            if (std::find(std::begin(kProperties), std::end(kProperties), tr.property) ==
                std::end(kProperties))
                throw Error(where + ": unknown property \"" + tr.property +
                            "\" (position, rotation, scale, color, alpha, sprite, active)");
            if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
                throw Error(where + ": needs a non-empty \"keys\" list");
            int dims = tr.property == "color" ? 4 : 1;
            for (const json& k : t["keys"]) {
                int d = dims;
                tr.keys.push_back(ReadKey(k, tr, d, where));
                // The last key listed in the file sets the track's component count, so the keys of
                // one track should all have the same number of components.
                dims = d;
            }
            tr.dims = dims;
            // Evaluation scans the keys in time order, and `last` below reads the final one. The
            // sort is stable so that keys with equal times keep their file order: the later one
            // takes over at that time, which makes an instant jump.
            std::stable_sort(tr.keys.begin(), tr.keys.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
            last = std::max(last, tr.keys.back().time);
            clip->tracks.push_back(std::move(tr));
        }
    }
    // By default a clip ends at its latest key. An explicit length may be longer, which holds the
    // last pose (keys up to 0.5 with length 2 hold it for 1.5 seconds), or shorter, which cuts the
    // later keys off.
    clip->length = last;
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() < 0)
            throw Error(file + ": \"length\" must be a number >= 0");
        clip->length = j["length"].get<float>();
    }
    return clip;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& j,
                                                                 const std::string& file) {
    if (!j.is_object() || !j.contains("states") || !j["states"].is_object())
        throw Error(file + ": an animator is an object with \"states\" {name: clip}");
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    for (auto it = j["states"].begin(); it != j["states"].end(); ++it) {
        const json& s = it.value();
        std::string where = file + ": state \"" + it.key() + "\"";
        std::shared_ptr<AnimationClip> clip;
        // A state is a clip path, an object with such a path, or a clip written inline. Null, {}
        // and a path that fails to load all leave a state without a clip: its name is still valid
        // for `default` and `next`, but `Play` refuses it with a warning.
        if (s.is_string() || (s.is_object() && s.contains("clip"))) {
            const json& p = s.is_string() ? s : s["clip"];
            if (!p.is_string()) throw Error(where + ": \"clip\" must be a clip path");
            clip = Resources::Load<AnimationClip>(p.get<std::string>());
            if (!clip) Log::Warning(where + ": no clip \"" + p.get<std::string>() + "\"");
        } else if (s.is_object() && s.contains("tracks")) {
            clip = AnimationClip::FromJson(s, file + "#" + it.key());
        } else if (!s.is_object() && !s.is_null()) {
            throw Error(where + ": expected a clip path, a clip, or {}");
        }
        c->states[it.key()] = clip;
    }
    if (j.contains("default")) {
        if (!j["default"].is_string()) throw Error(file + ": \"default\" must be a state name");
        c->defaultState = j["default"].get<std::string>();
        if (!c->states.count(c->defaultState))
            throw Error(file + ": \"default\" names no state: \"" + c->defaultState + "\"");
    }
    if (j.contains("next")) {
        if (!j["next"].is_object()) throw Error(file + ": \"next\" must be {state: state}");
        for (auto it = j["next"].begin(); it != j["next"].end(); ++it) {
            if (!it.value().is_string() || !c->states.count(it.value().get<std::string>()))
                throw Error(file + ": \"next\" of \"" + it.key() + "\" names no state");
            c->next[it.key()] = it.value().get<std::string>();
        }
    }
    return c;
}

// Both asset types use the same extension and parser; the requested type decides which builder
// runs. The parser passes a `shared_ptr<json>` inside `std::any`, and the builders must cast to
// exactly that type or the cast throws. Parse errors are rethrown as `Error` so that the message
// carries the path.
void RegisterAnimationLoaders() {
    auto parse = [](const std::string& path, std::vector<uint8_t>&& bytes) -> std::any {
        try {
            return std::make_shared<json>(json::parse(bytes.begin(), bytes.end()));
        } catch (const json::parse_error& e) {
            throw Error(path + ": not valid JSON: " + e.what());
        }
    };
    Resources::RegisterLoader<AnimatorController>(
        {".json"}, parse, [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            return AnimatorController::FromJson(*std::any_cast<std::shared_ptr<json>>(data), path);
        });
    Resources::RegisterLoader<AnimationClip>(
        {".json"}, parse, [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            return AnimationClip::FromJson(*std::any_cast<std::shared_ptr<json>>(data), path);
        });
}

// Marking the controller as loaded keeps `controllerPath` from replacing it later. The clip
// already playing goes on until the next `Play`.
void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    m_controller = std::move(c);
    m_controllerLoaded = true;
}

std::shared_ptr<AnimatorController> Animator::controller() {
    if (!m_controllerLoaded) {
        // Set before the load, so a missing controller is tried and warned about once. A later
        // change of `controllerPath` has no effect.
        m_controllerLoaded = true;
        if (!controllerPath.empty()) {
            m_controller = Resources::Load<AnimatorController>(controllerPath);
            if (!m_controller)
                Log::Warning("Animator of \"" + gameObject()->name + "\": no animator \"" +
                             controllerPath + "\"");
        }
    }
    return m_controller;
}

// Also true for a state without a clip, which `Play` still refuses.
bool Animator::HasState(const std::string& state) {
    auto c = controller();
    return c && c->states.count(state);
}

void Animator::Play(const std::string& state, float normalizedTime) {
    auto c = controller();
    // Without a controller the iterator is an empty placeholder; the test below checks `c` first,
    // so it is not compared.
    auto it = c ? c->states.find(state) : decltype(c->states.end()){};
    if (!c || it == c->states.end()) {
        Log::Warning("Animator of \"" + gameObject()->name + "\": no state \"" + state + "\"");
        return;
    }
    if (!it->second) {
        Log::Warning("Animator of \"" + gameObject()->name + "\": state \"" + state +
                     "\" has no clip");
        return;
    }
    m_state = state;
    m_clip = it->second;
    // The start is a fraction of the clip: 0.5 of a 2 second clip starts at 1 second, and negative
    // values start at 0. The pose is applied at once below, so the object does not show its old
    // look until the next `Update`.
    m_time = std::max(0.0f, normalizedTime) * m_clip->length;
    m_finished = false;
    Apply(*m_clip, m_time);
}

bool Animator::isPlaying() const {
    return m_clip && (m_clip->loop || !m_finished);
}

void Animator::Sample() {
    if (m_clip) Apply(*m_clip, m_time);
}

void Animator::Awake() {
    controller();
}

void Animator::OnEnable() {
    if (m_state.empty()) {
        auto c = controller();
        // The default starts only while no state has been played, so switching the object off and
        // on again resumes the current clip. A default without a clip is skipped here, which
        // avoids the warning `Play` would log.
        if (c && !c->defaultState.empty() && c->states[c->defaultState]) Play(c->defaultState);
    }
}

void Animator::Update() {
    if (!m_clip || (m_finished && !m_clip->loop)) return;
    float dt = (unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * speed;
    m_time += dt;
    float len = m_clip->length;
    float t = m_time;
    if (m_clip->loop) {
        // Wraps the running time: 2.5 seconds into a 2 second loop samples at 0.5. A clip of
        // length 0 stays at 0, as `fmod` by zero gives no number.
        t = len > 0 ? std::fmod(m_time, len) : 0;
    } else if (m_time >= len) {
        // Clamped so that the final pose is exact even when a long frame overshoots the end.
        t = len;
        m_finished = true;
    }
    std::shared_ptr<AnimationClip> keep = m_clip;  // Apply may deactivate this object
    Apply(*keep, t);
    if (m_finished && m_controller) {
        auto n = m_controller->next.find(m_state);
        // `Play` restarts the time at 0 and clears `m_finished`. Looping clips do not finish, so
        // they do not move on by themselves. If the next state has no clip, `m_finished` stays set
        // and the test at the top stops further updates.
        if (n != m_controller->next.end()) Play(n->second);
    }
}

void Animator::Apply(const AnimationClip& clip, float t) {
    for (const AnimationTrack& tr : clip.tracks) {
        if (tr.keys.empty()) continue;
        GameObject* target = gameObject();
        if (!tr.path.empty()) {
            Transform* found = transform()->Find(tr.path);
            if (!found) continue;
            target = found->gameObject();
        }
        float v[4];
        const AnimationTrack::Key* step = nullptr;
        Evaluate(tr, t, v, &step);
        Transform* tf = target->transform();
        const std::string& p = tr.property;
        if (p == "position") {
            Vec3 cur = tf->localPosition();
            // Keys with two components leave the target's current z alone.
            tf->SetLocalPosition({v[0], v[1], tr.dims >= 3 ? v[2] : cur.z});
        } else if (p == "rotation") {
            tf->SetLocalRotation(v[0]);
        } else if (p == "scale") {
            Vec3 cur = tf->localScale();
            tf->SetLocalScale({v[0], v[1], tr.dims >= 3 ? v[2] : cur.z});
        } else if (p == "color" || p == "alpha") {
            // A sprite renderer takes precedence, then a canvas group for alpha alone, then a
            // graphic. A colour track on an object with a canvas group therefore reaches its
            // graphic.
            if (auto* sr = target->GetComponent<SpriteRenderer>()) {
                if (p == "color")
                    sr->color = {v[0], v[1], v[2], v[3]};
                else
                    sr->color.a = v[0];
            } else if (auto* group = target->GetComponent<CanvasGroup>(); group && p == "alpha") {
                group->alpha = v[0];  // an interface subtree fades as one
            } else if (auto* graphic = target->GetComponent<Graphic>()) {
                if (p == "color")
                    graphic->color = {v[0], v[1], v[2], v[3]};
                else
                    graphic->color.a = v[0];
            }
        } else if (p == "sprite") {
            if (auto* sr = target->GetComponent<SpriteRenderer>()) sr->SetSprite(step->sprite);
        } else if (p == "active") {
            bool on = step->v[0] > 0.5f;
            // The track is applied every frame, so `SetActive` is called only when the state
            // really changes.
            if (target->activeSelf() != on) target->SetActive(on);
        }
    }
}

void Animator::Describe(Fields<Animator>& f) {
    // Both spellings are read: templates were written with either.
    f("controller", &Animator::controllerPath)("controllerPath", &Animator::controllerPath)("speed", &Animator::speed)(
        "unscaledTime", &Animator::unscaledTime);
}

}  // namespace engine
