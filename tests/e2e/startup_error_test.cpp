// A logic table that cannot be loaded stops the start with its error, naming the file and
// the place, instead of leaving a splash without texts that opens an empty game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/error.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

void Replace(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = Read(p);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << p;
    Write(p, text.replace(at, from.size(), to));
}

// The game's content with a copy of its tables, for one test to damage.
class BrokenContent {
public:
    BrokenContent() : m_dir(testing_support::MakeTempDir("sweetink-content")) {
        fs::path source = SWEETINK_RESOURCE_DIR;
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().filename() != "LogicData")
                fs::create_directory_symlink(entry.path(), m_dir / entry.path().filename());
        fs::copy(source / "LogicData", tables());
    }
    ~BrokenContent() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path root() const { return m_dir; }
    fs::path tables() const { return m_dir / "LogicData"; }

private:
    fs::path m_dir;
};

struct Damage {
    const char* what;
    std::function<void(const fs::path& tables)> apply;
    // Every fragment appears in the message.
    std::vector<std::string> message;
};

std::vector<Damage> Damages() {
    return {
        {"a stage's ink as a double",
         [](const fs::path& t) {
             std::string text = Read(t / "StageSpec.xml");
             size_t stage = text.find("<key>12</key>");
             size_t star = text.find("<real>", stage);
             size_t end = text.find("</real>", star);
             Write(t / "StageSpec.xml", text.substr(0, star) + "<double>" +
                                            text.substr(star + 6, end - star - 6) + "</double>" +
                                            text.substr(end + 7));
         },
         {"LogicData/StageSpec", "stage \"12\"", "\"Star3\" must be real or float, found double"}},
        {"a missing table",
         [](const fs::path& t) { fs::remove(t / "GlobalValue.xml"); },
         {"LogicData/GlobalValue", "table not found"}},
        {"a truncated table",
         [](const fs::path& t) {
             std::string text = Read(t / "StageSpec.xml");
             Write(t / "StageSpec.xml", text.substr(0, text.size() / 2));
         },
         {"LogicData/StageSpec", "not well-formed XML at line"}},
        {"a wrong kind in the global values",
         [](const fs::path& t) {
             Replace(t / "GlobalValue.xml", "<integer>100</integer>", "<string>100</string>");
         },
         {"LogicData/GlobalValue", "User_Max_Level", "must be integer, found string"}},
        {"a binary string bag",
         [](const fs::path& t) {
             std::string bytes(4096, '\0');
             for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 151 + 7) % 256);
             Write(t / "StringBag_en.xml", bytes);
         },
         {"LogicData/StringBag_en"}},
    };
}

TEST(StartupErrorTest, ABrokenTableStopsTheSplashWithItsFileAndPlace) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        BrokenContent content;
        d.apply(content.tables());
        testing_support::HeadlessGame game({"--lang", "en", "--resources", content.root()});
        std::string message;
        try {
            game.LoadScene("Splash");
            game.Step(3);
        } catch (const engine::Error& e) {
            message = e.what();
        }
        ASSERT_FALSE(message.empty()) << "the splash went on";
        for (const std::string& fragment : d.message)
            EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// The executable: the message reaches the player (stderr headless; a window also shows it
// in a message box) and the run ends with status 1.
TEST(StartupErrorTest, TheGameExitsWithStatusOneAndTheMessage) {
    BrokenContent content;
    Damages()[0].apply(content.tables());
    std::string data = testing_support::MakeTempDir();
    std::string command = std::string("'") + SWEETINK_EXECUTABLE + "' --headless --frames 30" +
                          " --data-dir '" + data + "' --resources '" + content.root().string() +
                          "' 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, run)) output.append(buffer, n);
    int status = pclose(run);
    fs::remove_all(data);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("stage \"12\""), std::string::npos) << output;
    EXPECT_NE(output.find("LogicData/StageSpec"), std::string::npos) << output;
}

}  // namespace
