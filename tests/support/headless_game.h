#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace testing_support {

/// The real engine and game, headless, with a fresh temporary data folder.
/// Command-line style options (e.g. {"--lang", "en"}) are parsed as the executable does.
class HeadlessGame {
public:
    explicit HeadlessGame(std::vector<std::string> args = {}, bool installGame = true);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    engine::Engine& engine() { return *m_engine; }
    const std::string& dataDir() const { return m_dataDir; }
    /// Runs `frames` frames (1/60 s each).
    void Step(int frames = 1);
    /// Runs frames until `seconds` of unscaled time have passed.
    void StepSeconds(double seconds);
    void LoadScene(const std::string& name);

private:
    std::string m_dataDir;
    std::unique_ptr<engine::Engine> m_engine;
};

/// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix = "sweetink-test");

}  // namespace testing_support
