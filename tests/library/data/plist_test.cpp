/*
 * Feeds small property-list documents to the reader and checks the typed values, or the error
 * text, that come back. Doc wraps a dictionary body in a complete document, which PList::Parse
 * turns into keyed values read through getters for one kind each. Failing input goes through
 * ErrorOf, so a test can match part of the message instead of only noting that something was
 * thrown. The number parsers are also called directly, and their results are compared with exact
 * values or with std::from_chars. One test switches the process-wide numeric locale and puts it
 * back before its checks.
 */
#include "library/data/plist.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <fstream>

#include "engine/core/error.h"
#include "tests/support/headless_game.h"

using Velmora::Library::Data::PList;
using Velmora::Library::Data::PListKind;

namespace {

std::string Doc(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           dictBody + "</dict></plist>";
}

// Parses under the source name "T", so a message is expected to begin with "T: ". A document that
// parses gives "", in which no expected fragment can be found, so an unexpected success also fails
// the calling test.
std::string ErrorOf(const std::string& xml) {
    try {
        PList::Parse(xml, "T");
    } catch (const engine::Error& e) {
        return e.what();
    }
    return "";
}

TEST(PList, ParsesEveryKindAndNesting) {
    PList p = PList::Parse(Doc(R"(
        <key>s</key><string>hello &amp; &lt;you&gt;</string>
        <key>i</key><integer>-42</integer>
        <key>r</key><real>1.5</real>
        <key>f</key><float>+2.25</float>
        <key>d</key><double>0.1</double>
        <key>t</key><true/>
        <key>n</key><false/>
        <key>a</key><array><integer>1</integer><string>x</string><array/></array>
        <key>sub</key><dict><key>inner</key><integer>7</integer></dict>)"));
    // The entities come back decoded: &amp; as &, and &lt; and &gt; as the angle brackets.
    EXPECT_EQ(p.GetText("s"), "hello & <you>");
    EXPECT_EQ(p.GetInt("i"), -42);
    EXPECT_EQ(p.GetSingle("r"), 1.5f);
    EXPECT_EQ(p.GetSingle("f"), 2.25f);
    EXPECT_EQ(p.GetDouble("d"), 0.1);
    EXPECT_TRUE(p.GetBool("t"));
    EXPECT_FALSE(p.GetBool("n"));
    const auto& a = p.GetArray("a");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].AsInt(), 1);
    EXPECT_EQ(a[1].AsText(), "x");
    EXPECT_TRUE(a[2].AsArray().empty());
    EXPECT_EQ(p.GetDict("sub").GetInt("inner"), 7);
    // Only the keys of the outer dictionary count. "inner" belongs to "sub", so the nine are s, i,
    // r, f, d, t, n, a and sub.
    EXPECT_EQ(p.size(), 9u);
}

TEST(PList, DictionaryPairsAndEmptyValues) {
    // A repeated key keeps the later value; empty number elements are 0, empty strings "".
    PList p =
        PList::Parse(Doc("<key>k</key><integer>1</integer><key>k</key><integer>2</integer>"
                         "<key>e</key><integer/><key>s</key><string/><key>r</key><real></real>"
                         "<key>w</key><string>   </string><!-- comments are not elements -->"));
    EXPECT_EQ(p.GetInt("k"), 2);
    EXPECT_EQ(p.GetInt("e"), 0);
    EXPECT_EQ(p.GetText("s"), "");
    EXPECT_EQ(p.GetSingle("r"), 0.0f);
    // Spaces in a string are content and stay. Around a number they are ignored, as " 2 " shows in
    // NumberForms.
    EXPECT_EQ(p.GetText("w"), "   ");
    // Six pairs were given, but "k" appears twice and takes one place, and the XML comment adds
    // nothing.
    EXPECT_EQ(p.size(), 5u);
}

TEST(PList, SingleAndDoubleKinds) {
    PList p =
        PList::Parse(Doc("<key>r</key><real>0.1</real><key>f</key><float>0.1</float>"
                         "<key>d</key><double>0.1</double>"));
    // Both <real> and <float> give a Single, and only <double> gives a Double. The value 0.1 tells
    // the two apart, because 0.1f and 0.1 are different numbers.
    EXPECT_EQ(p.At("r").kind(), PListKind::Single);
    EXPECT_EQ(p.At("f").kind(), PListKind::Single);
    EXPECT_EQ(p.GetSingle("r"), p.GetSingle("f"));
    EXPECT_EQ(p.GetSingle("r"), 0.1f);
    EXPECT_EQ(p.At("d").kind(), PListKind::Double);
    EXPECT_EQ(p.GetDouble("d"), 0.1);
    // A reader of one kind refuses the others.
    EXPECT_THROW(p.GetSingle("d"), engine::Error);
    EXPECT_THROW(p.GetDouble("r"), engine::Error);
    EXPECT_THROW(p.GetInt("r"), engine::Error);
    // The throw itself is already required above. This block checks its wording, which names the
    // key, the elements the getter accepts and the kind it found.
    try {
        p.GetSingle("d");
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "\"d\" must be real or float, found double");
    }
    try {
        p.GetInt("missing");
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "missing key \"missing\" (expected integer)");
    }
}

TEST(PList, MalformedDocumentsFailWithTheirReason) {
    // Each fragment is the part of the message that identifies the cause. A nested fault is
    // reported from the outside in: the <foo/> in the array under "x" in the dictionary "d" gives
    // key "d", then key "x", then item 0. Among the numbers, 2147483648 is one more than the
    // largest 32-bit signed integer, and 1e999 is beyond the range of a double.
    struct Case {
        std::string xml;
        std::string fragment;
    } cases[] = {
        {Doc("<key>a</key><integer>1</integer><key>b</key>"), "key \"b\" has no value"},
        {Doc("<key>when</key><date>2020-01-01T00:00:00Z</date>"), "Unsupported"},
        {Doc("<key>bytes</key><data>AAEC</data>"), "Unsupported"},
        {Doc("<key>a</key><array><Integer>1</Integer></array>"), "Unsupported element <Integer>"},
        {Doc("<key>n</key><integer>1.5</integer>"), "key \"n\": integer \"1.5\""},
        {Doc("<key>n</key><integer>2147483648</integer>"), "not a 32-bit whole number"},
        {Doc("<key>n</key><integer>0x10</integer>"), "integer \"0x10\""},
        {Doc("<key>n</key><real>1,5</real>"), "real \"1,5\" is not a decimal number"},
        {Doc("<key>n</key><real>nan</real>"), "real \"nan\""},
        {Doc("<key>n</key><double>inf</double>"), "double \"inf\""},
        {Doc("<key>n</key><double>1e999</double>"), "double \"1e999\""},
        {Doc("<key>d</key><dict><key>x</key><array><foo/></array></dict>"),
         "key \"d\": key \"x\": item 0: Unsupported"},
        {"<plist><array/></plist>", "<plist> holds no <dict>"},
        {"<dict/>", "no <plist> root element"},
        {"<plist><dict><key>a</key>", "not well-formed XML at line 1"},
        // References: only the predefined entities and character references exist.
        {Doc("<key>a</key><string>&e;</string>"), "key \"a\": unknown entity \"&e;\""},
        {Doc("<key>&e;</key><string>x</string>"), "unknown entity \"&e;\""},
        {Doc("<key>n</key><integer>1&e;</integer>"), "unknown entity"},
        {Doc("<key>a</key><array><string>x&e;</string></array>"), "item 0: unknown entity"},
        {Doc("<key>a</key><string>fish & chips</string>"), "a \"&\" that starts no entity"},
        {Doc("<key>a</key><string>&#0;</string>"), "unknown entity \"&#0;\""},
        {Doc("<key>a</key><string>&#xD800;</string>"), "unknown entity"},
    };
    for (const auto& c : cases) {
        std::string error = ErrorOf(c.xml);
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.xml << "\n→ " << error;
        // rfind with start position 0 can match only at the very beginning, so this requires the
        // message to start with the source name.
        EXPECT_EQ(error.rfind("T: ", 0), 0u) << error;  // names its source
    }
}

// A hostile file nests a hundred thousand levels: the reader stops at its limit and says
// where, instead of running out of stack; content a few levels deep is untouched.
TEST(PList, DeepNestingFailsWithItsLine) {
    // Puts inner between equal numbers of opening and closing tags: two levels of "<array>" around
    // "x" give <array><array>x</array></array>. The closing tags make the document well-formed, so
    // depth is what stops the parse.
    auto nest = [](int levels, const std::string& open, const std::string& close,
                   const std::string& inner) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += open;
        s += inner;
        for (int i = 0; i < levels; ++i) s += close;
        return s;
    };
    constexpr int kHostile = 100000;
    const std::string cases[] = {
        Doc("<key>a</key>\n" + nest(kHostile, "<array>", "</array>", "")),
        Doc("<key>d</key>\n" + nest(kHostile, "<dict><key>k</key>", "</dict>", "<true/>")),
        Doc("<key>s</key>\n<string>" + nest(kHostile, "<b>", "</b>", "text") + "</string>"),
        Doc("<key>\n" + nest(kHostile, "<i>", "</i>", "k") + "</key><true/>"),
    };
    for (const std::string& xml : cases) {
        // The result is kept in a variable so that a failure can print just its first 300
        // characters.
        std::string error = ErrorOf(xml);
        EXPECT_NE(error.find("T: nested deeper than 256 levels at line 4"), std::string::npos)
            << error.substr(0, 300);
    }
    // The eight spare levels leave room for the elements around and inside the arrays: <plist>,
    // the outer <dict> and the <integer>.
    std::string deepEnough = nest(PList::kMaxDepth - 8, "<array>", "</array>", "<integer>7</integer>");
    PList p = PList::Parse(Doc("<key>a</key>" + deepEnough));
    // Points into p, so p must stay alive during the walk. Each step enters the single item of an
    // array until the value is no longer an array, which is the innermost integer.
    const Velmora::Library::Data::PListValue* v = &p.At("a");
    while (v->kind() == PListKind::Array) v = &v->AsArray().at(0);
    EXPECT_EQ(v->AsInt(), 7);
}

TEST(PList, NumbersIgnoreTheProcessLocale) {
    // A locale with a decimal comma must not change how "1.5" reads.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first is not installed. If neither is, the numeric
    // locale stays as it was and the parse below still runs.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    PList p = PList::Parse(Doc("<key>r</key><real>1.5</real><key>d</key><double>-2.75e1</double>"));
    // The locale belongs to the whole process, so it is restored as soon as the parse is done,
    // before any check or later test can run under it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(p.GetSingle("r"), 1.5f);
    EXPECT_EQ(p.GetDouble("d"), -27.5);
    if (!switched) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

TEST(PList, NumberForms) {
    using namespace Velmora::Library::Data;
    // For the cases with ok set, value is the exact result expected. Empty text counts as 0, one
    // sign is allowed, and digits may be absent on one side of the point but not on both.
    // Hexadecimal forms, names such as "infinity" and text after the number are refused.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } reals[] = {
        {"1.5", true, 1.5},   {"-0.25", true, -0.25}, {"+3", true, 3},      {" 2 ", true, 2},
        {".5", true, 0.5},    {"5.", true, 5},        {"1e3", true, 1000},  {"-2.5E-1", true, -0.25},
        {"", true, 0},        {"+-1", false, 0},      {"--1", false, 0},    {"1.2.3", false, 0},
        {".", false, 0},      {"1,5", false, 0},      {"0x1p3", false, 0},  {"infinity", false, 0},
        {"1 2", false, 0},    {"123456789012.5", true, 123456789012.5},
    };
    for (const auto& c : reals) {
        // No case expects 99, so a parser that reports success without storing a result is caught.
        double d = 99;
        float f = 99;
        EXPECT_EQ(ParsePListDouble(c.text, d), c.ok) << c.text;
        EXPECT_EQ(ParsePListFloat(c.text, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
            // The expected float is the double rounded to float. This matters for 123456789012.5,
            // which a double holds exactly and a float does not.
            EXPECT_EQ(f, static_cast<float>(c.value)) << c.text;
        }
    }
    int32_t i = 0;
    EXPECT_TRUE(ParsePListInt("+7", i));
    EXPECT_EQ(i, 7);
    // The lowest 32-bit integer must be accepted although its magnitude, 2147483648, does not fit
    // a positive int32_t.
    EXPECT_TRUE(ParsePListInt("-2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(ParsePListInt("+-7", i));
    EXPECT_FALSE(ParsePListInt("7.0", i));
}

TEST(PList, ShortDecimalsRoundLikeTheLibrary) {
    // The quick path for short decimals must give the correctly rounded value.
    using namespace Velmora::Library::Data;
    // A fixed start makes all runs test the same 20000 numbers. The arithmetic is unsigned, so
    // overflow wraps around by definition.
    uint32_t x = 12345;
    for (int n = 0; n < 20000; ++n) {
        x = x * 1103515245u + 12345u;
        char text[32];
        // From 0 to 8, used as the minimum width of the fraction. A fraction of 1234 with width 8
        // prints as "00001234", which covers leading zeros after the point, while a longer
        // fraction is printed whole. With width 0 the fraction is a single 0.
        int digits = static_cast<int>(x % 9);
        std::snprintf(text, sizeof text, "%s%u.%0*u", (x & 1) ? "-" : "", (x >> 8) % 100000,
                      digits, digits ? (x >> 3) % 1000000 : 0u);
        float f = 0, want = 0;
        double d = 0, wantD = 0;
        ASSERT_TRUE(ParsePListFloat(text, f)) << text;
        ASSERT_TRUE(ParsePListDouble(text, d)) << text;
        const char* start = text;
        // std::from_chars serves as the reference because it rounds to the nearest value and
        // ignores the locale. The float is read straight from the text, since going through a
        // double could round twice.
        std::from_chars(start, text + std::strlen(text), want);
        std::from_chars(start, text + std::strlen(text), wantD);
        ASSERT_EQ(f, want) << text;
        ASSERT_EQ(d, wantD) << text;
    }
}

TEST(PList, TheDocumentTypeIsNeverExpanded) {
    // An internal entity must not be expanded into values.
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"boom\">]>"
        "<plist><dict><key>a</key><string>plain</string></dict></plist>";
    // A document type with an internal subset does not stop the load; the dictionary after it is
    // read as usual.
    EXPECT_EQ(PList::Parse(xml).GetText("a"), "plain");
    // A reference to it is not read either: the load fails rather than show "&x;".
    std::string error = ErrorOf(
        "<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><dict><key>a</key>"
        "<string>&x;</string></dict></plist>");
    EXPECT_NE(error.find("unknown entity \"&x;\""), std::string::npos) << error;
}

TEST(PList, ReferencesAreReadWhereverTextIs) {
    PList p = PList::Parse(Doc(R"(
        <key>&#x53;tar&#51;</key><real>&#49;.5</real>
        <key>s</key><string>&quot;&apos;&#12354;&#x1F36C;<![CDATA[&e;]]>&amp;</string>)"));
    // The key spells "Star3", as &#x53; is S and &#51; is 3. In the number, &#49; is 1, so
    // references must be decoded before the text is parsed as 1.5.
    EXPECT_EQ(p.GetSingle("Star3"), 1.5f);
    EXPECT_EQ(p.GetText("s"), "\"'\u3042\U0001F36C&e;&");  // CDATA is taken as written
}

TEST(PList, FromFileAndCopies) {
    std::string dir = testing_support::MakeTempDir("plist");
    std::string file = dir + "/t.plist";
    // The temporary stream is closed at the end of this statement, so the whole document is on
    // disk before PList opens the file.
    std::ofstream(file) << Doc("<key>d</key><dict><key>v</key><integer>3</integer></dict>");
    PList p(file);
    PList copy = p;  // a deep copy: nested dictionaries are not shared
    // Replaces the nested dictionary in the copy with an empty one. The original must still read
    // 3, which would fail if both shared it.
    copy["d"] = PList();
    EXPECT_EQ(p.GetDict("d").GetInt("v"), 3);
    EXPECT_TRUE(copy.GetDict("d").empty());
    EXPECT_THROW(PList(dir + "/absent.plist"), engine::Error);
}

}  // namespace
