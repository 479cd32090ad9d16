/*
 * Checks how an argument list turns into options, a scene and an exit code, without starting the
 * program. The tests go through Parse, which gives ParseCommandLine two string streams in place of
 * the console so that its messages can be read back as text. An exit code that is absent means the
 * options are to be used; one that is present means stop, with 0 after help or version and 2 after
 * a bad argument. The level list test also calls ParseLevelList directly to see its error text.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

// The streams live only for this call, so their text is copied out after parsing. A null pointer
// means the caller does not want that text.
ParsedCommandLine Parse(std::vector<std::string> args, std::string* out = nullptr,
                        std::string* err = nullptr) {
    std::ostringstream o, e;
    auto parsed = ParseCommandLine(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return parsed;
}

TEST(CommandLineTest, ReadsEveryFlag) {
    const auto p = Parse(
        {"--headless", "--frames", "10", "--data-dir", "/tmp/d", "--seed", "9", "--print-prefs"});
    // This asks whether a code is present, not whether it is zero: a present 0, as --help gives,
    // would fail here too.
    EXPECT_FALSE(p.exitCode);
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.frames, 10);
    EXPECT_EQ(p.options.dataDir, std::filesystem::path("/tmp/d"));
    EXPECT_EQ(p.options.seed, 9u);
    EXPECT_TRUE(p.options.printPrefs);
    EXPECT_FALSE(Parse({}).options.headless);
    EXPECT_TRUE(Parse({"--trace-input"}).options.traceInput);
    EXPECT_FALSE(Parse({}).options.traceInput);
}

TEST(CommandLineTest, ALevelOpensInTheBareFrame) {
    // A level number without --mode means endless mode, and it also moves the scene from the
    // default Start to LevelFrame.
    const auto endless = Parse({"--level", "7"});
    EXPECT_FALSE(endless.exitCode);
    EXPECT_EQ(endless.options.level, 7);
    EXPECT_EQ(endless.options.scene, "LevelFrame");
    EXPECT_FALSE(endless.options.findItemMode);
    EXPECT_TRUE(Parse({"--level", "2", "--mode", "finditem"}).options.findItemMode);
    EXPECT_EQ(Parse({}).options.scene, "Start");
    EXPECT_FALSE(Parse({}).options.level);
}

TEST(CommandLineTest, TheTutorialHandComesWithALevel) {
    const auto shown = Parse({"--level", "2", "--tutorial"});
    EXPECT_FALSE(shown.exitCode);
    EXPECT_TRUE(shown.options.tutorial);
    EXPECT_EQ(shown.options.scene, "LevelFrame");
    // The flags may come in any order: --tutorial is accepted before the mode and the level it
    // depends on.
    EXPECT_TRUE(Parse({"--tutorial", "--mode", "endless", "--level", "6"}).options.tutorial);
    EXPECT_FALSE(Parse({"--level", "2"}).options.tutorial);
}

TEST(CommandLineTest, AListOfLevelsPlaysInTheBareFrame) {
    const auto listed = Parse({"--levels", "3,7,12-15", "--tutorial"});
    ASSERT_FALSE(listed.exitCode);
    // A range includes both ends, so 12-15 adds four numbers. The first entry of the list, 3, also
    // becomes the single level option.
    EXPECT_EQ(listed.options.levelList, (std::vector<int>{3, 7, 12, 13, 14, 15}));
    EXPECT_EQ(listed.options.level, 3);
    EXPECT_EQ(listed.options.scene, "LevelFrame");
    EXPECT_TRUE(listed.options.tutorial);
    struct Bad {
        const char* list;
        const char* says;
    };
    // Each list is paired with a piece of the message it must give. 1-9999999 is refused for its
    // end number and 1-5000 for its length, so the range of the numbers is judged before the size
    // of the list.
    const Bad bad[] = {{"", "1 to"},       {"0", "1 to"},         {"3,,4", "1 to"},
                       {"5-2", "upwards"}, {"1-9999999", "1 to"}, {"1-5000", "at most"},
                       {"3;4", "commas"},  {"x", "1 to"}};
    for (const Bad& b : bad) {
        std::string error;
        // An empty result is how ParseLevelList reports failure, with the reason left in error.
        EXPECT_TRUE(ParseLevelList(b.list, error).empty()) << b.list;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.list << ": " << error;
        EXPECT_EQ(Parse({"--levels", b.list}).exitCode, 2) << b.list;
    }
    EXPECT_EQ(Parse({"--levels", "2", "--level", "3"}).exitCode, 2);
}

TEST(CommandLineTest, RenumberingTakesTwoLevelNumbers) {
    EXPECT_EQ(Parse({"--move-level", "7,12"}).options.moveLevel, (std::vector<int>{7, 12}));
    EXPECT_EQ(Parse({"--swap-levels", "3,4", "--mode", "finditem"}).options.swapLevels,
              (std::vector<int>{3, 4}));
    // One number, three numbers, a range, a zero and letters: only two numbers from 1 up, split by
    // a comma, will do.
    for (const char* bad : {"7", "7,8,9", "7-9", "0,3", "a,b"})
        EXPECT_EQ(Parse({"--move-level", bad}).exitCode, 2) << bad;
}

TEST(CommandLineTest, HelpVersionAndBadFlags) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool toErr;
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, false, "--data-dir"},
        {{"--version"}, 0, false, "lamplit 0."},
        {{"--bogus"}, 2, true, "--headless"},
        {{"--frames"}, 2, true, "Usage"},
        {{"--frames", "-3"}, 2, true, "Usage"},
        {{"--frames", "ten"}, 2, true, "Usage"},
        {{"stray"}, 2, true, "Usage"},
        {{"--level", "0"}, 2, true, "Usage"},
        {{"--mode", "hard"}, 2, true, "Usage"},
        {{"--tutorial"}, 2, true, "--level"},
        {{"--level", "2", "--mode", "finditem", "--tutorial"}, 2, true, "endless mode only"},
        {{"--data-dir", ""}, 2, true, "--data-dir needs a folder name"},
        {{"--frames", "0"}, 2, true, "--frames is a whole number from 1 to 100000000"},
        {{"--frames", "100000001"}, 2, true, "--frames is a whole number from 1 to 100000000"},
        {{"--frames", "1e400"}, 2, true, "--frames is a whole number from 1 to"},
        {{"--frames", "99999999999999999999999"}, 2, true, "--frames is a whole number"},
        {{"--level", "-1"}, 2, true, "--level is a whole number from 1 to 100000"},
        {{"--level", "0"}, 2, true, "--level is a whole number from 1 to 100000"},
        {{"--level", "2147483647"}, 2, true, "--level is a whole number from 1 to 100000"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        const auto p = Parse(c.args, &out, &err);
        // This has to stop the test, because the next line reads the code through the optional.
        ASSERT_TRUE(p.exitCode) << c.args[0];
        EXPECT_EQ(*p.exitCode, c.exitCode) << c.args[0];
        const std::string& text = c.toErr ? err : out;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args[0] << ": " << text;
        // The message is short: never the library's range of every double.
        EXPECT_LT(text.substr(0, text.find('\n')).size(), 120u) << text;
    }
}

TEST(CommandLineTest, TheBoundsThemselvesAreAccepted) {
    // These are the accepted neighbours of the refused 0 and 100000001 above: both ends of a range
    // belong to it.
    EXPECT_FALSE(Parse({"--frames", "1"}).exitCode);
    EXPECT_EQ(Parse({"--frames", "100000000"}).options.frames, 100000000);
    EXPECT_EQ(Parse({"--level", "100000"}).options.level, 100000);
    EXPECT_EQ(Parse({"--data-dir", "."}).options.dataDir, std::filesystem::path("."));
}

}  // namespace
