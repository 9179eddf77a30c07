// The authoring tools on the real scenes: the draw-mode switch of the game's HUD, and the
// authoring scene's navigation, picking, lines, export, undo and layout save, played
// through scripted presses and mouse strokes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "engine/core/error.h"
#include "engine/core/transform.h"
#include "engine/platform/application.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/objects/bar.h"
#include "library/data/plist.h"
#include "library/data/plist_writer.h"
#include "tests/e2e/stage_fixture.h"

namespace stage_test {
namespace {

namespace fs = std::filesystem;
using T = engine::InputEvent::Type;

// Binary mode keeps every byte, so tests can compare line breaks exactly. A file that can't be
// opened gives an empty string, which is why callers check for empty text first.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------------------------------
// The hidden draw-mode control of the game's HUD.

using DrawMode = StageFixture;

// The tenth press turns the mode on and the twentieth turns it off, so presses 10 to 19 must find
// it on. The game state and the button group are checked after each press too, not only at the two
// switches.
TEST_F(DrawMode, TenPressesSwitchItOnTheNextTenOffAndEveryPressSetsTheState) {
    auto* bts = hud()->DrawBts.Get();
    ASSERT_NE(bts, nullptr);
    for (int press = 1; press <= 20; ++press) {
        // Through the stage plate the control is bound to, as a player taps it.
        engine::ScriptedInput::Press(engine::Time::frameCount + 1, "UIInGame.OnClickSetDraw");
        // The press is queued for the next frame, so nothing happens until the game steps.
        game->Step(3);
        const bool on = press >= 10 && press < 20;
        ASSERT_EQ(gm()->DrawMode, on) << "after press " << press;
        EXPECT_EQ(gm()->GameState(), on ? GAMESTATE::GAMEWAIT : GAMESTATE::WAIT) << press;
        EXPECT_EQ(bts->activeSelf(), on) << press;
    }
}

TEST_F(DrawMode, TheLineToolKeepsPencilsAndHoldsTheCandies) {
    // Ten direct calls reach the same switch without stepping a frame in between.
    for (int i = 0; i < 10; ++i) hud()->OnClickSetDraw();
    ASSERT_TRUE(gm()->DrawMode);
    engine::ScriptedInput::Press(engine::Time::frameCount + 1, "UIInGame.OnClickLine");
    game->Step(3);
    ASSERT_EQ(gm()->GameState(), GAMESTATE::LINE);
    EXPECT_EQ(gm()->StageMaxDistance(), 60.0f);
    // Read after the tool is chosen, so the comparison below covers the stroke alone.
    const int pencils = gm()->LineCount;
    Stroke({{-3.0f, -5.0f}, {-1.0f, -5.2f}, {1.0f, -5.4f}});
    EXPECT_EQ(gm()->LineCount, pencils);
    // The finished line is counted, yet the stage has not started: in a normal stroke's place,
    // this one must leave the candies held.
    EXPECT_FALSE(gs()->isStart);
    EXPECT_EQ(gs()->GetLIneCount(), 1);
}

// ---------------------------------------------------------------------------------------
// The authoring scene.

// A stage with an obstacle whose collider sits on a child named "Bar", apart from the
// obstacle's own: a pick there must move the obstacle.
const char* kPickStage = R"({"name":"Stage3","components":[{"type":"GameSystem"}],"children":[
  {"template":"Prefab/Candy","name":"Candy","position":[-2.5,3.5,0]},
  {"name":"Bars","children":[
    {"template":"Prefab/Block/STATIC_STICK","name":"Shelf","position":[1,0,0],
     "children":[{"name":"Bar","position":[0,1.5,0],
                  "components":[{"type":"BoxCollider2D","size":[0.6,0.6]}]}]}]},
  {"name":"HAMSTER","tag":"Hamster","position":[2.0,-4.0,0],"children":[{"name":"Goal"}]}]})";

class Authoring : public ::testing::Test {
protected:
    // The extra arguments go after the fixed ones. The three frames let the scene come up before a
    // test looks at its stage; the accessors below need this call first.
    void Boot(int stage, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--lang", "en", "--scene", "PrefabScene", "--stage",
                                      std::to_string(stage)};
        args.insert(args.end(), extra.begin(), extra.end());
        game = std::make_unique<testing_support::HeadlessGame>(args);
        game->Step(3);
    }
    // The scripted input and the start stage are static, so they would carry over into the next
    // test of this process. The game goes before the overlay folder it was started with.
    void TearDown() override {
        engine::ScriptedInput::Clear();
        Velmora::UIInGame::authoringStartStage = 0;
        game.reset();
        if (!overlay.empty()) fs::remove_all(overlay);
    }
    // An overlay folder with `json` as stage 3's template.
    std::string OverlayWithStage3(const std::string& json) {
        overlay = testing_support::MakeTempDir("sweetink-overlay");
        fs::create_directories(fs::path(overlay) / "Prefab" / "Stage");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the path is handed to the game.
        std::ofstream(fs::path(overlay) / "Prefab" / "Stage" / "Stage3.json") << json;
        return overlay;
    }

    GameManager* gm() { return GameManager::Instance(); }
    // Looked up anew on each call, so after a stage change it gives the new stage's system; a
    // pointer kept by a test would not follow.
    GameSystem* gs() { return gm()->gameSystem.Get(); }
    Velmora::UIInGame* hud() { return Velmora::UIInGame::Current(); }
    void Press(const char* handler) {
        engine::ScriptedInput::Press(engine::Time::frameCount + 1, handler);
        game->Step(3);
    }
    // Takes world coordinates, not pixels, and spends one frame per event, so that a press, a move
    // and a release are never handled in the same frame.
    void Mouse(T type, Vec2 world) {
        engine::InputEvent e;
        e.type = type;
        e.position = world;
        e.inWorld = true;
        e.hasPosition = true;
        engine::ScriptedInput::Inject(e);
        game->Step();
    }
    // Presses at the first point, moves through the rest and releases at the last one, then gives
    // the game one more frame. Three points take five frames: one press, two moves, one release
    // and the extra step. The list must not be empty, since the release reads its last point.
    void Stroke(const std::vector<Vec2>& points) {
        for (size_t i = 0; i < points.size(); ++i)
            Mouse(i == 0 ? T::MouseDown : T::MouseMove, points[i]);
        Mouse(T::MouseUp, points.back());
        game->Step();
    }
    fs::path Export() { return fs::path(engine::Application::PersistentDataPath()) / "StageSpec.xml"; }

    std::unique_ptr<testing_support::HeadlessGame> game;
    // Stays empty unless a test makes an overlay; TearDown uses that to know whether there is a
    // folder to remove.
    std::string overlay;
};

TEST_F(Authoring, NavigationStaysOnStagesThatExist) {
    Boot(1);
    ASSERT_NE(gs(), nullptr);
    EXPECT_EQ(gm()->StageNum(), 1);
    EXPECT_EQ(gs()->gameObject()->name, "Stage1");
    // Stage 1 has no predecessor, so the press must change neither the stage nor the hint stage.
    Press("UIInGame.OnClickPrevStage");
    EXPECT_EQ(gm()->StageNum(), 1);
    EXPECT_EQ(hud()->hintStage, 1);
    Press("UIInGame.OnClickNextStage");
    EXPECT_EQ(gm()->StageNum(), 2);
    EXPECT_EQ(gs()->gameObject()->name, "Stage2");
    // One child means the stage before was taken out of the tree, not just covered by the new one.
    EXPECT_EQ(engine::GameObject::Find("Stages")->children().size(), 1u);
    EXPECT_EQ(gm()->LineCount, gm()->StageData()->drawcount);
    // A typed number that is no stage leaves the stage on screen and says so.
    hud()->inputText->SetText("9999");
    // Called directly, as the end of typing in the field would, so the checks below need no frame
    // in between. The field must fall back to the number of the stage still shown.
    hud()->EndSetStage();
    EXPECT_EQ(gm()->StageNum(), 2);
    EXPECT_EQ(hud()->hintStage, 2);
    EXPECT_EQ(hud()->inputText->text(), "2");
    EXPECT_NE(hud()->statusText->text.find("no stage 9999"), std::string::npos);
    // A number that does exist is accepted after the refused one, so the refusal leaves the field
    // usable.
    hud()->inputText->SetText("5");
    hud()->EndSetStage();
    EXPECT_EQ(gm()->StageNum(), 5);
}

TEST_F(Authoring, TwoLinesExportAsTwoHintPolylinesAndShowAtOnce) {
    Boot(3);
    // A stage the table has no hint for gets no "hintpoints" in the file.
    Velmora::StageData bare;
    bare.star3 = bare.hintlength = 5;
    bare.drawcount = 1;
    // Put in the live table that the export writes out, so stage 77 appears in the file beside the
    // real stages.
    Velmora::DataManager::Instance()->StageDataStorage()->SetStageData(77, bare);
    Press("UIInGame.OnClickLine");
    ASSERT_EQ(gm()->GameState(), GAMESTATE::LINE);
    // The last point tests the number format: -1.004 must come out as -1.0 and -3.125 as -3.12,
    // that is at most two decimals and at least one.
    Stroke({{-3.0f, -2.0f}, {-2.0f, -2.5f}, {-1.004f, -3.125f}});
    Stroke({{0.5f, -1.5f}, {1.5f, -1.5f}});
    ASSERT_EQ(gs()->GetLIneCount(), 2);
    EXPECT_EQ(gm()->LineCount, gm()->StageData()->drawcount) << "LINE uses no pencil";
    Press("UIInGame.OnClickHintCreate");

    const std::string text = ReadAll(Export());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist"), 0u);
    // The tail is ten characters: a break, the eight of the closing tag, and a break. A second
    // break at the end would shift it and fail the comparison.
    EXPECT_EQ(text.substr(text.size() - 10), "\n</plist>\n") << "one line break at the end";
    const size_t three = text.find("\t\t<key>3</key>");
    // Cuts out stage 3's record alone, from its key to the first closing tag at the same depth, so
    // that another stage's points can't satisfy the search.
    const std::string block = text.substr(three, text.find("\t\t</dict>", three) - three);
    EXPECT_NE(block.find("\t\t\t\t<array>\n\t\t\t\t\t<string>-3.0,-2.0</string>\n"
                         "\t\t\t\t\t<string>-2.0,-2.5</string>\n"
                         "\t\t\t\t\t<string>-1.0,-3.12</string>\n\t\t\t\t</array>\n"
                         "\t\t\t\t<array>\n\t\t\t\t\t<string>0.5,-1.5</string>\n"
                         "\t\t\t\t\t<string>1.5,-1.5</string>\n\t\t\t\t</array>"),
              std::string::npos)
        << block;
    const size_t bareAt = text.find("\t\t<key>77</key>");
    ASSERT_NE(bareAt, std::string::npos);
    EXPECT_EQ(text.substr(bareAt, text.find("\t\t</dict>", bareAt) - bareAt).find("hintpoints"),
              std::string::npos);

    // The game's reader reads the file to the records the table now holds.
    Velmora::StageDataStorage read;
    read.LoadText(text, "export");
    const auto* table = Velmora::DataManager::Instance()->StageDataStorage();
    // Equal sizes together with every table id being found below mean that the file has no stage
    // too many and none missing.
    ASSERT_EQ(read.StageDataPack().size(), table->StageDataPack().size());
    for (const auto& [id, rec] : table->StageDataPack()) {
        const Velmora::StageData* back = read.GetStageData(id);
        ASSERT_NE(back, nullptr) << id;
        // Compares the points themselves, not the pointers to them, as the two tables hold
        // separate lists.
        EXPECT_EQ(*back->points, *rec.points) << id;
        EXPECT_EQ(back->star3, rec.star3) << id;
        EXPECT_EQ(back->hintlength, rec.hintlength) << id;
    }
    ASSERT_EQ(read.GetStageData(3)->points->size(), 2u);
    // The hint length saved for the stage is the ink used by the two lines just drawn.
    EXPECT_EQ(read.GetStageData(3)->hintlength, gs()->CurrentDistance());
    // Shown as hint lines at once, and the lines were released.
    EXPECT_EQ(gs()->hintLines.size(), 2u);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_FALSE(hud()->exportIndicator->activeSelf());

    // Python's standard property-list reader reads the same values.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0) {
        // A failed assert makes Python exit with a nonzero status, which the check below sees. The
        // expected star value is formatted by the writer's own function, so both sides are written
        // with the same digits.
        std::string cmd = "python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\"));"
                          " s=d[\"3\"]; assert [len(l) for l in s[\"hintpoints\"]]==[3,2], s;"
                          " assert \"hintpoints\" not in d[\"77\"]; assert s[\"Star3\"]==" +
                          Velmora::Library::Data::PListWriter::FormatReal(table->GetStageData(3)->star3) +
                          "' " + Export().string();
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

TEST_F(Authoring, PickingAColliderNamedBarDragsTheObstacleAndUndoPutsItBack) {
    // The overlay is written while the arguments are built, so it exists before the game starts
    // and looks for stage 3.
    Boot(3, {"--overlay", OverlayWithStage3(kPickStage)});
    ASSERT_NE(gs(), nullptr);
    Velmora::Bar* shelf = gs()->bars.at(0).Get();
    ASSERT_EQ(shelf->gameObject()->name, "Shelf");
    Press("UIInGame.OnClickPick");
    // The child sits 1.5 above the shelf, which is at (1, 0), so this point is the middle of the
    // child's collider and not on the shelf's own origin.
    Mouse(T::MouseDown, {1.0f, 1.5f});
    Mouse(T::MouseMove, {0.0f, 2.0f});
    Mouse(T::MouseMove, {-0.5f, 2.5f});
    Mouse(T::MouseUp, {-0.5f, 2.5f});
    game->Step();
    // The pointer went from (1, 1.5) to (-0.5, 2.5), a shift of (-1.5, 1). Added to the shelf's
    // start at (1, 0) this gives (-0.5, 1): the shelf keeps its distance from the pointer and does
    // not jump to it.
    EXPECT_EQ(shelf->transform()->localPosition(), engine::Vec3(-0.5f, 1.0f, 0));
    EXPECT_EQ(shelf->position, engine::Vec3(-0.5f, 1.0f, 0)) << "the placement is stored";

    // A line, then undo: the line goes and its ink returns; undo again: the drag.
    Press("UIInGame.OnClickLine");
    Stroke({{-3.0f, -2.0f}, {-1.0f, -2.0f}});
    ASSERT_EQ(gs()->GetLIneCount(), 1);
    // The line is 2 units long; the bound leaves a little room for how the length is summed. It
    // also shows that the zero after the undo is a real change.
    ASSERT_GT(gs()->GetTotalDistance(), 1.9f);
    Press("UIInGame.OnClickUndo");
    EXPECT_EQ(gs()->GetLIneCount(), 0);
    EXPECT_EQ(gs()->GetTotalDistance(), 0.0f);
    EXPECT_EQ(gs()->CurrentDistance(), 0.0f);
    // The drag had two moves but is undone in one step, back to where it began.
    hud()->OnClickUndo();
    EXPECT_EQ(shelf->transform()->localPosition(), engine::Vec3(1.0f, 0, 0));
    EXPECT_EQ(shelf->position, engine::Vec3(1.0f, 0, 0));
    // Both actions are used up, so a further undo reports that there was nothing to take back.
    EXPECT_FALSE(gs()->Undo());
}

TEST_F(Authoring, ASavedLayoutReloadsWithTheObjectWhereItWasDropped) {
    Boot(3, {"--overlay", OverlayWithStage3(kPickStage)});
    Press("UIInGame.OnClickPick");
    // The same grip as in the test above: a shift of (1, 0.5) takes the shelf from (1, 0) to (2,
    // 0.5).
    Mouse(T::MouseDown, {1.0f, 1.5f});
    Mouse(T::MouseMove, {2.0f, 2.0f});
    Mouse(T::MouseUp, {2.0f, 2.0f});
    game->Step();
    // The rectangle tool: a new DrawRect.
    Press("UIInGame.OnClickBox");
    // The stroke gives two opposite corners, (-3, -1) and (-1, -2), so the rectangle's centre,
    // saved as its position, is (-2, -1.5).
    Mouse(T::MouseDown, {-3.0f, -1.0f});
    Mouse(T::MouseMove, {-1.0f, -2.0f});
    Mouse(T::MouseUp, {-1.0f, -2.0f});
    game->Step();
    ASSERT_NE(gs()->boxObject.Get(), nullptr);
    Press("UIInGame.OnClickSaveLayout");
    const fs::path saved =
        fs::path(engine::Application::PersistentDataPath()) / "Prefab" / "Stage" / "Stage3.json";
    const std::string text = ReadAll(saved);
    ASSERT_FALSE(text.empty());
    // The ordered type keeps the keys in file order, so the final comparison also fails if saving
    // shuffles them.
    auto json = nlohmann::ordered_json::parse(text);
    auto original = nlohmann::ordered_json::parse(kPickStage);
    // Only the moved object's position changed; the rectangle was added at the end.
    EXPECT_EQ(json["children"][1]["children"][0]["position"], nlohmann::ordered_json::parse("[2.0,0.5,0]"));
    // Puts the one expected change back, and the added child is erased below; whatever then still
    // differs from the template was altered by the save without cause.
    json["children"][1]["children"][0]["position"] = original["children"][1]["children"][0]["position"];
    ASSERT_EQ(json["children"].size(), 4u);
    EXPECT_EQ(json["children"][3]["name"], "DrawRect");
    EXPECT_EQ(json["children"][3]["position"], nlohmann::ordered_json::parse("[-2.0,-1.5,0.0]"));
    json["children"].erase(3);
    EXPECT_EQ(json, original);

    // Played from the saved folder, the stage has the obstacle where it was dropped.
    fs::copy_file(saved, fs::path(overlay) / "Prefab" / "Stage" / "Stage3.json",
                  fs::copy_options::overwrite_existing);
    // With the shown stage renamed, a search for "Stage3" can no longer find the old tree in place
    // of the one built next.
    engine::GameObject::Find("Stage3")->name = "old";
    hud()->MakeStage();
    EXPECT_EQ(gs()->bars.at(0)->transform()->localPosition(), engine::Vec3(2.0f, 0.5f, 0));
    // The saved rectangle must come back as the stage's box object, not merely as one more child.
    ASSERT_NE(gs()->boxObject.Get(), nullptr);
}

// ---------------------------------------------------------------------------------------
// The locked write of the export.

TEST_F(Authoring, TheLockedWriteDropsARepeatFromItsThreadAndReportsAFailedWrite) {
    Boot(1);
    const size_t hints = gs()->hintLines.size();
    const fs::path file = fs::path(engine::Application::PersistentDataPath()) / "w.txt";
    {
        // Held until the closing brace. The write inside comes from the same thread and must
        // return at once instead of waiting for itself.
        GameManager::WriteLock held;
        gm()->WriteToFileThreadSafe("text", file.string());
    }
    EXPECT_FALSE(fs::exists(file)) << "a write from the thread holding the lock is dropped";
    // With the lock free the same call writes, and it adds the line break that the text lacks.
    gm()->WriteToFileThreadSafe("text", file.string());
    EXPECT_EQ(ReadAll(file), "text\n");

    // Switched on beforehand, so that finding it off after the failure proves the view was
    // refreshed.
    hud()->SetPrefabIndicator(true);
    EXPECT_THROW(gm()->WriteToFileThreadSafe("text", "/nonexistent-folder/x/StageSpec.xml"),
                 engine::Error);
    EXPECT_FALSE(GameManager::WriteLock::HeldByThisThread());
    EXPECT_FALSE(hud()->exportIndicator->activeSelf()) << "the view is refreshed all the same";
    EXPECT_EQ(gs()->hintLines.size(), hints);
    // The new text replaces the old file instead of being appended to it.
    gm()->WriteToFileThreadSafe("again", file.string());
    EXPECT_EQ(ReadAll(file), "again\n") << "the lock was released";
}

// ---------------------------------------------------------------------------------------
// The capture tour.

TEST(CaptureTour, StartsAtStageOneWhateverTheProgressAndStopsAtAFailedWrite) {
    // The tour's folder appears under the working directory, so the test moves to a temporary one
    // and must move back before deleting it.
    const fs::path before = fs::current_path();
    const fs::path dir = testing_support::MakeTempDir("sweetink-tour");
    fs::current_path(dir);
    {
        testing_support::HeadlessGame game({"--lang", "en"});
        Velmora::Library::ResourceManager::Create();
        Velmora::DataManager::Create();
        // Progress far beyond stage 1, which the tour must ignore: a tour that began from it would
        // never write Stage1.png.
        Velmora::UserManager::Create()->userInfo.lastClearStage = 29;
        Velmora::SoundManager::Create();
        GameManager::Create()->screenshotmode = true;
        game.LoadScene("Game");
        auto* gm = GameManager::Instance();
        // Stops as soon as the second picture exists; the limit of 400 frames keeps a stuck tour
        // from hanging the test.
        for (int i = 0; i < 400 && !fs::exists(dir / "AllScreenshot" / "Stage2.png"); ++i)
            game.Step();
        EXPECT_TRUE(fs::exists(dir / "AllScreenshot" / "Stage1.png"));
        EXPECT_TRUE(fs::exists(dir / "AllScreenshot" / "Stage2.png"));
        // A PNG file starts with one non-text byte followed by these three letters, so the first
        // byte is skipped.
        EXPECT_EQ(ReadAll(dir / "AllScreenshot" / "Stage1.png").substr(1, 3), "PNG");
        // The folder turns into a file: the next picture cannot be written.
        fs::remove_all(dir / "AllScreenshot");
        // A plain file now has the folder's name, so no picture can be created beneath it.
        std::ofstream(dir / "AllScreenshot") << "x";
        for (int i = 0; i < 400 && gm->captureTour() == GameManager::CaptureTour::Running; ++i)
            game.Step();
        EXPECT_EQ(gm->captureTour(), GameManager::CaptureTour::Failed);
        EXPECT_TRUE(gm->nowCapturing);
        const int stoppedAt = gm->StageNum();
        // Many more frames than a step to the next stage should need, to show that the failed tour
        // does not move on.
        game.Step(200);
        EXPECT_EQ(gm->StageNum(), stoppedAt) << "the tour stops at that stage";
    }
    fs::current_path(before);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace stage_test
