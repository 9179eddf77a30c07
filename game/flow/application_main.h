#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Image;
class InputField;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

class AudioClipBox;

/// The splash scene's start-up: prepares the stored settings, starts the outside services,
/// loads the logic data, creates the run's managers and starts the music on the second
/// frame (once the splash has been drawn), shows the logo with
/// a loading bar for `Delay` seconds and then loads the game scene. Also serves the splash
/// scene's buttons.
class ApplicationMain : public engine::Component {
public:
    /// Test setting: stage to open first (0: the normal choice).
    int StageNum = 0;
    /// Test setting: background colour override (0: none).
    int ColorNum = 0;
    /// Test setting: wipe all stored settings at every start.
    bool PrefsReset = false;
    engine::Ref<AudioClipBox> audioClipBox;
    /// The stored-settings version marker.
    static constexpr const char* resetstring = "zkreset1";
    std::string NextSceneName = "Game";
    /// Logo and loading-bar time, seconds.
    float Delay = 3;
    bool isQrixLogoDone = false;
    /// Seconds of logo time elapsed.
    float m_updateTime = 0;
    /// The dependency check has started; the logo timer runs only after this.
    bool isGoogleSplash = false;
    engine::Ref<engine::Image> loadingBar;
    /// Stage number of the test start button.
    engine::Ref<engine::InputField> field;
    /// The makers' row (stage field and start buttons): shown only with --dev or while
    /// the draw mode is on, since the splash moves on by itself.
    engine::Ref<engine::GameObject> devControls;

    static void Describe(engine::Fields<ApplicationMain>& f);

    void Start() override;
    void Update() override;
    void SetLoadingBar(float a);

    void OnClickStart();
    void OnClickStartStage();
    void OnClickNetworkErrorBt();

    /// Logic data has loaded and the managers exist, from the second frame on (tests).
    bool managersCreated() const { return m_managers; }

    /// The same start-up without the splash, all at once, before the first scene loads
    /// (--stage, --capture-tour): stored settings, services, logic data, the managers and
    /// the music. `stage` becomes the first stage (0: the normal choice). Throws
    /// engine::Error when the logic data does not load.
    static void StartWithoutSplash(int stage);

private:
    void OnDataLoaded(bool ok);
    engine::Routine CreateManagersAfterFirstFrame();
    void CreateManagers();
    static void PrepareRun(bool prefsReset);
    static void CreateRunManagers(int stageNum, int colorNum, AudioClipBox* box);
    static void CheckDependencies();
    static void OnDependencies(int status);
    engine::Routine DefaultSettingRoutine();

    bool m_managers = false;
};

}  // namespace Velmora
