#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "game/flow/attempt_listener.h"
#include "game/flow/game_manager.h"

namespace Velmora {

struct StageData;

/// One recorded attempt at a stage: what it started from, the input it received by
/// simulation frame, and how it ended. The file form (docs/replay-format.md) is versioned
/// JSON; frames count from the frame that built the stage (0): frame 1 is the first frame
/// the stage lives through.
struct Replay {
    static constexpr const char* kFormat = "sweetink-replay";
    static constexpr int kVersion = 1;
    /// Longest attempt a file may describe (six hours of frames): playback stays bounded.
    static constexpr int64_t kMaxFrames = 6LL * 3600 * 60;
    /// Largest file the reader accepts, bytes.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    /// What the attempt started from: enough to build the stage and its interface exactly
    /// as they were.
    struct Start {
        /// The game's screen in pixels and its notch-free part.
        int screenWidth = 750, screenHeight = 1334;
        engine::Rect safeArea{0, 0, 750, 1334};
        /// The camera's half-height before the stage was built (the fall limit reads it).
        float cameraSize = 6.7f;
        /// Game time not yet stepped by physics when the stage was built, seconds: where
        /// its physics steps fall among its frames.
        double physicsPhase = 0;
        /// "kr", "en", "jp", "cn" or "tw".
        std::string language = "en";
        /// The rewarded-video service: "ok", "offline" or "no-fill", and whether a video was
        /// loaded when the stage was built.
        std::string ads = "ok";
        bool adReady = false;
        bool hintShown = false;
        int failCount = 0;
        bool drawMode = false;
        /// Taps so far on the interface's hidden draw-mode switch.
        int drawTaps = 0;
        /// The stage was built behind the stage-switch cover: the state stays `leadState`
        /// for `leadFrames` frames, then becomes WAIT as the cover lifts. Without the cover
        /// the stage was playable at once (WAIT).
        bool cover = false;
        GAMESTATE leadState = GAMESTATE::WAIT;
        int64_t leadFrames = 0;
        /// Pointers, buttons and keys held when the stage was built.
        engine::HeldInput held;
        bool operator==(const Start&) const = default;
    };

    /// One change of the input or of the application, applied at the start of `frame`.
    struct Event {
        enum class Kind {
            MouseDown,      ///< index = button, position
            MouseUp,        ///< index = button, position
            MouseMove,      ///< position
            Wheel,          ///< position = the wheel's movement
            TouchBegan,     ///< index = fingerId, position
            TouchMoved,     ///< index = fingerId, position
            TouchEnded,     ///< index = fingerId, position
            TouchCanceled,  ///< index = fingerId, position
            KeyDown,        ///< key
            KeyUp,          ///< key
            Focus,          ///< index = 1 focused, 0 not
            Pause,          ///< index = 1 sent to the background, 0 back
            Screen,         ///< index = width, position.y = height (pixels)
        };
        int64_t frame = 1;
        Kind kind = Kind::MouseMove;
        int index = 0;
        /// Screen pixels, bottom-left origin.
        engine::Vec2 position;
        engine::KeyCode key = engine::KeyCode::None;
        bool operator==(const Event&) const = default;
    };

    struct Candy {
        /// World units and degrees, as the candy stood when the attempt ended.
        engine::Vec2 position;
        float angle = 0;
        /// false: home at the goal or broken.
        bool active = true;
    };

    struct End {
        AttemptEnding outcome = AttemptEnding::Left;
        /// The GameManager operation that ended it ("GameClear", "GameRetry", …); for an
        /// attempt that was left, "DeleteStage" (the stage was replaced), "Quit" (the game
        /// closed) or "Stopped" (the recording was cut, as the stage verifier does).
        std::string entry;
        int64_t frame = 0;
        std::vector<Candy> candies;
    };

    std::string game;
    int stage = 0;
    /// Digests of the stage's table record and of its template file, "" when unknown.
    std::string record;
    std::string stageTemplate;
    /// When it was recorded: local seconds since 1970.
    int64_t recorded = 0;
    Start start;
    std::vector<Event> events;
    End end;

    /// The file text: one event a line.
    std::string Serialize() const;
    /// Reads file text; throws engine::Error naming `name` and the place (line and column
    /// of a syntax error, else the member path, "events[12][3]") and what was expected.
    static Replay Parse(std::string_view text, const std::string& name);
    /// Reads a file (at most kMaxFileBytes); throws engine::Error as Parse does.
    static Replay Load(const std::string& file);
};

/// "clear", "fail" or "left".
const char* OutcomeName(AttemptEnding outcome);

/// How `played` differs from `recorded`, one difference a line ("" when they are the same:
/// outcome, ending, frame, and every candy bit for bit). A played ending without an entry
/// is an attempt that had not ended by its frame.
std::string DescribeDifference(const Replay::End& recorded, const Replay::End& played);

/// The digest the replays keep of a stage record: what play reads of it (ink, pencils,
/// the tutorial flag, the hint polylines), 16 hex digits.
std::string RecordDigest(const StageData& record);
/// The same digest of bytes (a template file).
std::string BytesDigest(std::string_view bytes);

}  // namespace Velmora
