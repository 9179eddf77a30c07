/*
 * Checks the property-list writer from single calls up to whole documents. PListWriter is driven
 * call by call for its exact layout, its number format and the call orders it refuses: a value in
 * a dictionary needs a key first, and Finish needs exactly one closed root. WritePList then turns
 * the shared Sample tree into text, which is read back once by this library's own PList and once
 * by Python's plistlib. The second reader guards against a mistake that the writer and the
 * library's reader might share.
 */
#include "library/data/plist_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/error.h"
#include "library/data/plist.h"
#include "tests/support/comma_locale.h"

namespace {

using Velmora::Library::Data::PList;
using Velmora::Library::Data::PListArray;
using Velmora::Library::Data::PListValue;
using Velmora::Library::Data::PListWriter;
using Velmora::Library::Data::WritePList;

// Holds no line break: the writer puts the first one before the root element. The layout test
// compares the complete output, so each character here counts.
constexpr const char* kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
    "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist version=\"1.0\">";

// One of every kind, nested, with text that needs escaping. "double" is this game's own
// element, which standard readers do not know.
PList Sample(bool standardOnly = false) {
    PList inner;
    inner.Set("flag", PListValue(true));
    inner.Set("off", PListValue(false));
    // The one double in the tree. It is left out for plistlib, which would not accept a <double>
    // element.
    if (!standardOnly) inner.Set("wide", PListValue(0.1));
    PList root;
    root.Set("name", PListValue("a <b> & c"));
    root.Set("count", PListValue(int32_t{-7}));
    // 7.7 has no exact binary form, so it shows whether the shortest text is chosen. The 10.0
    // below shows that a whole number still gets its decimal point.
    root.Set("ink", PListValue(7.7f));
    root.Set("whole", PListValue(10.0f));
    root.Set("list", PListValue(PListArray{PListValue("x"), PListValue(PListArray{}),
                                           PListValue(int32_t{3})}));
    root.Set("inner", PListValue(std::move(inner)));
    return root;
}

TEST(PListWriter, LaysOutOneElementPerLineWithTabsAndTheHeaderOnOneLine) {
    PListWriter w;
    // Keys are expected in the order of the calls, with "b" before "a", not sorted. An empty array
    // still takes an opening and a closing line instead of the short form <array/>.
    w.BeginDict().Key("b").Integer(2).Key("a").BeginArray().String("x").EndArray();
    w.Key("e").BeginArray().EndArray().Key("t").Boolean(true).EndDict();
    EXPECT_EQ(w.Finish(), std::string(kProlog) +
                              "\n\t<dict>"
                              "\n\t\t<key>b</key>\n\t\t<integer>2</integer>"
                              "\n\t\t<key>a</key>\n\t\t<array>\n\t\t\t<string>x</string>\n\t\t</array>"
                              "\n\t\t<key>e</key>\n\t\t<array>\n\t\t</array>"
                              "\n\t\t<key>t</key>\n\t\t<true/>"
                              "\n\t</dict>\n</plist>");
}

TEST(PListWriter, RealsAreShortestWithADecimalPointInAnyLocale) {
    testing_support::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << comma.why();
    // Proves that the C library now prints a decimal comma. Without this check the test could pass
    // without having tried the locale at all.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the comma locale is not in force";
    struct Case {
        float value;
        const char* text;
    } cases[] = {{7.7f, "7.7"},      {10.0f, "10.0"}, {-0.25f, "-0.25"}, {0.1f, "0.1"},
                 {1e-7f, "0.0000001"}, {0.0f, "0.0"},  {123456.79f, "123456.79"}};
    // Each text must match exactly and also parse back to the same float, so short output may not
    // lose precision. Small values are written out in full: 1e-7f gives "0.0000001", with no
    // exponent.
    for (const Case& c : cases) {
        EXPECT_EQ(PListWriter::FormatReal(c.value), c.text);
        float back = 0;
        ASSERT_TRUE(Velmora::Library::Data::ParsePListFloat(PListWriter::FormatReal(c.value), back));
        EXPECT_EQ(back, c.value) << c.text;
    }
    // Doubles need a formatter of their own: 0.1 passed through a float would become about
    // 0.10000000149.
    EXPECT_EQ(PListWriter::FormatDouble(0.1), "0.1");
    // NaN and infinity are refused here, as the reader would reject them as numbers.
    EXPECT_THROW(PListWriter::FormatReal(std::nanf("")), engine::Error);
    EXPECT_THROW(PListWriter::FormatDouble(1.0 / 0.0), engine::Error);
}

TEST(PListWriter, AWrittenDocumentReadsBackAsTheSameValues) {
    PList original = Sample();
    std::string doc = WritePList(original);
    // Looks at the raw text as well, because reading it back shows only the decoded string and not
    // how it was escaped.
    EXPECT_NE(doc.find("<string>a &lt;b&gt; &amp; c</string>"), std::string::npos);
    EXPECT_EQ(PList::Parse(doc, "written"), original);
}

TEST(PListWriter, MisuseIsRefused) {
    // Each case gets a new writer, so no state carries over from the one before. The case passes
    // whichever call in its chain throws.
    auto expectThrow = [](auto build) {
        PListWriter w;
        EXPECT_THROW(build(w), engine::Error);
    };
    expectThrow([](PListWriter& w) { w.BeginDict().Integer(1); });           // value, no key
    expectThrow([](PListWriter& w) { w.BeginDict().Key("a").Key("b"); });    // two keys
    expectThrow([](PListWriter& w) { w.BeginDict().Key("a").EndDict(); });   // key, no value
    expectThrow([](PListWriter& w) { w.BeginArray().Key("a"); });            // key in array
    expectThrow([](PListWriter& w) { w.BeginArray().EndDict(); });           // wrong close
    expectThrow([](PListWriter& w) { w.Integer(1).Integer(2); });            // two roots
    expectThrow([](PListWriter& w) { w.BeginDict().Finish(); });             // still open
    expectThrow([](PListWriter& w) { w.Finish(); });                         // nothing
    // XML 1.0 has no way to write the character U+0001, not even as a character reference, so
    // escaping cannot help and the string must be refused.
    expectThrow([](PListWriter& w) { w.String(std::string("a\x01", 2)); });  // no XML form
}

// Python's standard reader must read what the writer writes as the same values.
TEST(PListWriter, PythonsPlistlibReadsTheSameValues) {
    // Importing the module covers both a missing python3 and a missing plistlib, as either gives a
    // nonzero status. The test is then skipped, not failed.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with plistlib is not installed";
    PList original = Sample(true);
    auto dir = std::filesystem::temp_directory_path() / "sweetink-plistlib";
    std::filesystem::create_directories(dir);
    // The stream is a temporary and closes here, so the file is complete when Python opens it.
    std::ofstream(dir / "in.plist") << WritePList(original) << "\n";
    // The script loads the property list and dumps it as JSON, which this test can parse. It
    // stands in single quotes for the shell, so its own strings use double quotes; the two paths
    // arrive as argv[1] and argv[2].
    std::string cmd = "python3 -c 'import plistlib,json,sys; d=plistlib.load(open(sys.argv[1],\"rb\"));"
                      " json.dump(d, open(sys.argv[2],\"w\"))' " +
                      (dir / "in.plist").string() + " " + (dir / "out.json").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto read = nlohmann::json::parse(std::ifstream(dir / "out.json"));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(read["name"], "a <b> & c");
    EXPECT_EQ(read["count"], -7);
    // Python holds 7.7 as a double, which is not equal to 7.7f widened to double. Reading it as a
    // float rounds it back to the same value.
    EXPECT_EQ(read["ink"].get<float>(), 7.7f);
    EXPECT_EQ(read["whole"].get<double>(), 10.0);
    EXPECT_EQ(read["list"], nlohmann::json::parse(R"(["x", [], 3])"));
    EXPECT_EQ(read["inner"], nlohmann::json::parse(R"({"flag": true, "off": false})"));
}

}  // namespace
